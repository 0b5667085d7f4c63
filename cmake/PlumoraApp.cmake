# The application's own folders are one library: the core and the features reach each other both
# ways (the link router and the base screen open feature screens, every feature screen derives from
# the core's base screen), so they cannot be separate targets with one-way arrows.
set(PLUMORA_APP_FOLDERS service common app home goods account orders coupons stores quick_delivery)
set(app_sources "")
foreach(folder ${PLUMORA_APP_FOLDERS})
  file(GLOB folder_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  list(APPEND app_sources ${folder_sources})
endforeach()
# The entry point is the program's, not the library's.
list(FILTER app_sources EXCLUDE REGEX "/app/main\\.cpp$")
# Exact money is a library of its own below the app: the demo service adds up its orders with the same
# amounts the app shows, without carrying the whole app.
list(FILTER app_sources EXCLUDE REGEX "/common/MoneyAmount\\.cpp$")
if(NOT app_sources)
  return()
endif()
add_library(plumora_money ${PLUMORA_LIBRARY_TYPE} ${PROJECT_SOURCE_DIR}/common/MoneyAmount.cpp)
target_include_directories(plumora_money PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(plumora_money PUBLIC platform_foundation)

find_package(SQLite3 REQUIRED)
find_package(LibXml2 REQUIRED)
# The scanner reads bar codes and QR codes with zbar.
pkg_check_modules(ZBAR REQUIRED IMPORTED_TARGET zbar)
# Screens and services of the features are opened by name, so the library goes whole into every program.
plumora_registering_library(plumora_app ${app_sources})
target_link_libraries(plumora_app_archive PUBLIC plumora_money KZLibraries platform_foundation platform_graphics platform_uikit
  platform_device platform_clients SQLite::SQLite3 LibXml2::LibXml2 PkgConfig::SODIUM PkgConfig::ZBAR)
