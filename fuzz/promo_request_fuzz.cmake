# The promotion server's answer to a request (tools/promo-server), from a method, target and
# version made of the input; it stands on nothing of the game's.
target_link_libraries(promo_request_fuzz PRIVATE promo_request)
