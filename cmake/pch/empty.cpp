// The precompiled headers' own translation unit (cmake/OvHelpers.cmake): it compiles them once
// for every library and test program of the build.
