# Read by ctest after the discovered tests: the confirmation by full-wave
# runs on a Slurm cluster of this machine (a minute or more) carries the
# label fullwave, so that the sanitizer run (its test preset) leaves it out.
set_tests_properties(ConfirmSlurm.TheBestHornsConfirmedAsOneJobArray PROPERTIES LABELS fullwave)
