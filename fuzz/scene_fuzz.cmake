# The scene loader with the platform's widgets, animators and audio sources (their fields are
# the ones scene files set most), against the checkout's assets (clips, controllers).
target_link_libraries(${name} PRIVATE
  "$<LINK_LIBRARY:WHOLE_ARCHIVE,platform_ui,platform_anim,platform_audio>")
target_compile_definitions(${name} PRIVATE BRAWLER_SOURCE_ASSETS="${CMAKE_SOURCE_DIR}/assets")
