# The promotion server's request handling (tools/promo-server), from raw request bytes; it stands
# on nothing of the game's.
target_link_libraries(promo_request_fuzz PRIVATE promo_server_core)
