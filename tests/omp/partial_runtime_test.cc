// A program without OpenMP that has loaded a library named as an OpenMP
// runtime but lacking most of its routines. The search of the process finds
// the library and fails on its missing routines.
#include <dlfcn.h>
#include <libqel.h>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

// All or nothing, and the failures on the way are the search's own: neither
// in errno nor left for the program's dlerror.
TEST(OpenMPRuntimeSearch, ALibraryWithoutEveryRoutineIsNotTakenAndLeavesNoTrace) {
  ASSERT_NE(dlopen(PARTIAL_RUNTIME, RTLD_NOW | RTLD_LOCAL), nullptr) << dlerror();
  errno = 4321;
  EXPECT_EQ(omp_get_num_threads_(), 1) << "the library's one routine was taken";
  EXPECT_EQ(errno, 4321);
  EXPECT_EQ(dlerror(), nullptr) << "the search left its failure behind";
}

}  // namespace
