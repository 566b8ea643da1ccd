// The fixture of tests that drive the program's screens: a fresh working
// directory (see WorkDir) and a console whose keys the test types (see
// ScriptedConsole), both alive for the whole test.
#pragma once

#include <gtest/gtest.h>

#include "support/scripted_console.h"
#include "support/workdir.h"

namespace parvane::testing {

class ConsoleInWorkDir : public ::testing::Test {
protected:
    WorkDir dir;
    ScriptedConsole console;
};

// The same for a table of cases.
template <class Case>
class ConsoleInWorkDirWithParam : public ConsoleInWorkDir,
                                  public ::testing::WithParamInterface<Case> {};

}  // namespace parvane::testing
