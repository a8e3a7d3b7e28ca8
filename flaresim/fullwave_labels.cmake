# Read by ctest after the discovered tests: the full-wave runs on the
# engine (fdtd_run_test.cpp, a minute or more) carry the label fullwave, so
# that the sanitizer run (its test preset) leaves them out.
set_tests_properties(FullWaveRun.PortReflectionFloorOnAMatchedStraightGuide
                     FullWaveRun.SmallHornsAgreeWithTheApertureMethod PROPERTIES LABELS fullwave)
