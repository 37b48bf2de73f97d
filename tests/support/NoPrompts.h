#pragma once
// Recovery prompts for tests: every question answered No, a warning is a failure.

#include <gtest/gtest.h>

#include <string>

#include "app/Recovery.h"

namespace dorvane::test {

class NoPrompts final : public RecoveryPrompts {
  public:
    bool AskYesNo(const std::string&, const std::string&, PromptIcon) override { return false; }
    void Warn(const std::string& text, const std::string&) override { ADD_FAILURE() << text; }
};

} // namespace dorvane::test
