# Tests of the run programs.  Included from tests/CMakeLists.txt.

# The unit tests of the reader and writers call them directly.
if(TARGET test_runio AND TARGET runio)
  target_link_libraries(test_runio PRIVATE runio)
endif()

if(NOT TARGET tolmek)
  return()
endif()

set(run_case ${CMAKE_CURRENT_SOURCE_DIR}/run_case.sh)
set(run_scratch ${CMAKE_CURRENT_BINARY_DIR}/runs-scratch)
set(run_data ${PROJECT_SOURCE_DIR}/data)
set(run_golden ${CMAKE_CURRENT_SOURCE_DIR}/golden)

# program, data file, nx, residual records, parameters, parameters held at
# 0.0, estimates, search method.
set(run_table
  tolmek PELDAR.DAT 2000 1912  6  0 6 grid
  sarvin PELDAR.DAT 2000 1912  6  0 6 stochastic
  felrap MUSKEN.DAT  347  311 15 12 3 grid
  gusmot MUSKEN.DAT  347  311 15 12 3 stochastic
  quendo MUSKEN.DAT  347  311 15 12 3 grid
  wobrin TIRVOL.DAT  800  744  3  0 3 grid
  cadmel TIRVOL.DAT  800  744  3  0 3 stochastic
  hirvel TIRVOL.DAT  800  744  3  0 3 grid)

while(run_table)
  list(POP_FRONT run_table prog data nx nz npar nzero nnzc method)
  string(TOUPPER ${prog} up)
  set(shape ${nz} ${npar} ${nzero} ${nnzc} ${method})

  # Runs that end in the read: no data file, one number short, a field that
  # is not a number, a short file read with the standard descriptors closed,
  # a data file that is /dev/zero.
  foreach(mode missing short notnum closed zero)
    add_test(NAME run_${prog}_${mode}
      COMMAND bash ${run_case} ${mode} $<TARGET_FILE:${prog}> ${up} ${data}
              ${nx} ${run_scratch}/${prog}_${mode} ${run_data})
    set_tests_properties(run_${prog}_${mode} PROPERTIES LABELS fast)
  endforeach()

  # The runs with close limits take a few grid points: a completed run on
  # the shipped data, twice; a write that fails; linked report and residual
  # names.
  if(prog MATCHES "^(tolmek|quendo|hirvel)$")
    foreach(mode complete fsize links)
      add_test(NAME run_${prog}_${mode}
        COMMAND bash ${run_case} ${mode} $<TARGET_FILE:${prog}> ${up} ${data}
                ${nx} ${run_scratch}/${prog}_${mode} ${run_data} ${shape})
      set_tests_properties(run_${prog}_${mode} PROPERTIES LABELS fast)
    endforeach()
  endif()

  # End-to-end comparison with the golden files, when they exist.
  if(EXISTS ${run_golden}/MLE.${up} AND EXISTS ${run_golden}/Z.${up})
    add_test(NAME e2e_${prog}
      COMMAND bash ${run_case} golden $<TARGET_FILE:${prog}> ${up} ${data}
              ${nx} ${run_scratch}/${prog}_e2e ${run_data} ${shape} ${run_golden})
    set_tests_properties(e2e_${prog} PROPERTIES LABELS e2e TIMEOUT 5400)
  endif()
endwhile()

# The shipped data sets are what the simulator writes.
add_test(NAME run_data_remade
  COMMAND bash ${run_case} data $<TARGET_FILE:simdat> - - 0
          ${run_scratch}/data ${run_data})
set_tests_properties(run_data_remade PROPERTIES LABELS fast)
