# The configuration layer, as every target without a file of its own. The state dump runs through
# nlohmann's serializer, which took most of each run's time in coverage calls and would steer the
# fuzzer into the library rather than the reader: it carries no coverage here nor in the layer.
target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,ads_config>")
set(ignore -fsanitize-coverage-ignorelist=${CMAKE_CURRENT_SOURCE_DIR}/coverage_ignorelist.txt)
target_compile_options(${name} PRIVATE ${ignore})
target_compile_options(ads_config PRIVATE ${ignore})
