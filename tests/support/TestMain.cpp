/*
 * Runs all tests between environment setup and teardown; a leak found afterwards overrides their
 * result.
 */
#include "LeakCheckAtEnd.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TestEnvironment::setUp();
    const int result = RUN_ALL_TESTS();
    TestEnvironment::tearDown();
    return checkLeaksAtEnd(result);
}
