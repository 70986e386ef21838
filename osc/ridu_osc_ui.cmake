# ridu_osc_ui: the OSC manager window's controller and the field checks it hands to QML. Apart from ridu_osc so
# that the protocol libraries stay free of Qt Quick.
add_library(ridu_osc_ui STATIC
  osc_manager_controller.cpp osc_manager_controller.h
  osc_field_checks.cpp osc_field_checks.h)
add_library(ridu::osc_ui ALIAS ridu_osc_ui)
target_compile_features(ridu_osc_ui PUBLIC cxx_std_20)
target_include_directories(ridu_osc_ui PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/..")
target_link_libraries(ridu_osc_ui PUBLIC ridu_osc ridu::pallado2_base Qt6::Qml Qt6::Quick PRIVATE ridu::utilo)
set_target_properties(ridu_osc_ui PROPERTIES AUTOMOC ON POSITION_INDEPENDENT_CODE ON)
