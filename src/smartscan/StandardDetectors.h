#pragma once
// The nineteen carved file types, registered in one place.

namespace dorvane {

class SmartRegistry;

void RegisterStandardDetectors(SmartRegistry& registry);

} // namespace dorvane
