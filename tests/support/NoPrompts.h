#pragma once
// Recovery prompts for runs that must ask nothing: a question is answered No, and a
// warning fails the test.

#include <gtest/gtest.h>

#include "app/Recovery.h"

namespace dorvane::test {

class NoPrompts final : public RecoveryPrompts {
  public:
    bool AskYesNo(const std::string&, const std::string&, PromptIcon) override { return false; }
    void Warn(const std::string& text, const std::string&) override { ADD_FAILURE() << text; }
};

} // namespace dorvane::test
