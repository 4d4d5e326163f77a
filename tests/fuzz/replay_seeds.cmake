# Writes the seed corpus into DIR with MAKE_SEEDS, then runs every seed
# through the fuzz target with REPLAY. Fails if either fails.
foreach(variable MAKE_SEEDS REPLAY DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "replay_seeds.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")

execute_process(COMMAND "${MAKE_SEEDS}" "${DIR}" RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "make_seed_corpus failed: ${made}")
endif()

execute_process(COMMAND "${REPLAY}" "${DIR}" RESULT_VARIABLE replayed)
if(NOT replayed EQUAL 0)
  message(FATAL_ERROR "fuzz_replay failed on the seed corpus: ${replayed}")
endif()
