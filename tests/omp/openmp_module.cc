// A module built with -fopenmp, for a program without OpenMP to load with
// dlopen: the OpenMP runtime then arrives after libqel, in a scope of its
// own that the program's global lookups do not see.

using team_body = void (*)(void* data);

// Runs body on every thread of a team of the given size, all of them at
// once after a barrier.
extern "C" __attribute__((visibility("default"))) void run_in_team(int threads, team_body body,
                                                                   void* data) {
#pragma omp parallel num_threads(threads)
  {
#pragma omp barrier
    body(data);
  }
}
