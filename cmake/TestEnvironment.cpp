// Compiled into every test executable: tells the tests where the build put the built-in
// resources, where the sources are and where the build folder is, through the environment
// variables they read, unless the environment already names them.
#include <cstdlib>

namespace {

struct TestEnvironment {
    TestEnvironment()
    {
        setenv("NORVASH_RESOURCES", NORVASH_TEST_RESOURCES, 0);
        setenv("NORVASH_SOURCE", NORVASH_TEST_SOURCE, 0);
        setenv("NORVASH_BUILD", NORVASH_TEST_BUILD, 0);
    }
} const testEnvironment;

} // namespace
