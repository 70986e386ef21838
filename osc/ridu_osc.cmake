# ridu_osc: sockets, player handlers, the cue callback, the list models and the QLab patch writer.
add_library(ridu_osc STATIC
  osc_server.cpp osc_server.h
  osc_udp_client.cpp osc_udp_client.h
  ridu_osc_callbacks.cpp ridu_osc_callbacks.h
  ridu_player_osc_callback.cpp ridu_player_osc_callback.h
  dual_roled_list_model.cpp dual_roled_list_model.h
  network_list_model.cpp network_list_model.h
  osc_meta_types.cpp osc_meta_types.h
  qlab_file_writer.cpp qlab_file_writer.h internal/osc_json.h)
add_library(ridu::osc ALIAS ridu_osc)
target_compile_features(ridu_osc PUBLIC cxx_std_20)
target_include_directories(ridu_osc PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/..")
target_link_libraries(ridu_osc PUBLIC ridu_osc_wire Qt6::Core Qt6::Network ridu::ridu_player_core ridu::ridu_core
                      ridu::effekto ridu::utilo Threads::Threads)
set_target_properties(ridu_osc PROPERTIES AUTOMOC ON POSITION_INDEPENDENT_CODE ON)
