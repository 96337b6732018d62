# The preference store's file (bytes as prefs.sqlite): the store and SQLite, nothing else.
target_link_libraries(prefs_store_fuzz PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,platform_prefs>")
