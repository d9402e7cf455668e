// A module for the loader's tests: one exported function.
#ifdef _WIN32
#define OV_EXPORTED __declspec(dllexport)
#else
#define OV_EXPORTED __attribute__((visibility("default")))
#endif

extern "C" OV_EXPORTED int ov_fixture_answer() { return 42; }
