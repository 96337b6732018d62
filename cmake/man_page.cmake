# Writes the gzipped man page of a built program from its --help and --version.
#   -D HELP2MAN=... -D PROGRAM=<executable> -D NAME=... -D SECTION=1|6 -D SUMMARY=...
#   -D INCLUDE=<.h2m file or empty> -D DATA_DIR=<installed data folder> -D OUTPUT=<NAME.SECTION.gz>

# --help names the saves folder under HOME: the page shows the default, not the builder's home.
set(ENV{HOME} "~")
unset(ENV{XDG_DATA_HOME})
unset(ENV{BRAWLER_ASSETS})
set(ENV{LC_ALL} C.UTF-8)
# In a sanitizer build the page is made all the same; what the program keeps at exit is no fault.
set(ENV{ASAN_OPTIONS} detect_leaks=0)
get_filename_component(dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
set(include_args)
if(INCLUDE)
  # The page names the data folder this build installs to.
  configure_file("${INCLUDE}" "${dir}/${NAME}.h2m" @ONLY)
  set(include_args --include=${dir}/${NAME}.h2m)
endif()
set(page "${dir}/${NAME}.${SECTION}")
execute_process(
  COMMAND "${HELP2MAN}" --no-info --no-discard-stderr --section=${SECTION} --name=${SUMMARY}
          --source=brawler ${include_args} --output=${page} "${PROGRAM}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "help2man failed on ${PROGRAM}: ${result}")
endif()
# gzip -n: no name or time stamp in the header, so the page is the same at every build.
execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${page}: ${result}")
endif()
