# The scripted driver and its target look-up, built from src/app without the game above them.
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src/app/script.cpp
                               ${CMAKE_SOURCE_DIR}/src/app/lookup.cpp)
target_link_libraries(${name} PRIVATE
  "$<LINK_LIBRARY:WHOLE_ARCHIVE,platform_input,platform_services>")  # services brings the store
