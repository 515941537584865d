# The window tests draw text with the fonts that fontconfig finds. A machine with more faces than a
# stock Debian 12 can hide text that only fits in a face the user may not have, so the tests see
# only the faces of the packages below (those that scripts/lib.sh installs bring): this writes a
# fontconfig file into the build folder that lists them alone, with the system's own rules for
# them (aliases, hinting), and QUORRA_TEST_FONTCONFIG names it for the tests' environment.
set(QUORRA_STOCK_FONT_PACKAGES "fonts-dejavu-core" CACHE STRING "Packages whose fonts alone the tests see")
set(QUORRA_TEST_FONTCONFIG "")

function(quorra_stock_font_config)
  find_program(DPKG_QUERY dpkg-query)
  if(NOT DPKG_QUERY)
    message(WARNING "dpkg-query not found: the tests run with this machine's fonts")
    return()
  endif()
  execute_process(COMMAND ${DPKG_QUERY} -L fontconfig-config ${QUORRA_STOCK_FONT_PACKAGES}
                  OUTPUT_VARIABLE listed RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    message(WARNING "${QUORRA_STOCK_FONT_PACKAGES} or fontconfig-config not installed: the tests run with this machine's fonts")
    return()
  endif()
  string(REPLACE "\n" ";" listed "${listed}")
  set(root ${CMAKE_BINARY_DIR}/stock-fonts)
  file(REMOVE_RECURSE ${root}/fonts)
  file(MAKE_DIRECTORY ${root}/fonts)
  set(faces 0)
  set(rules "")
  foreach(path IN LISTS listed)
    if(path MATCHES "\\.(ttf|otf|ttc|pfb|pcf|pcf\\.gz)$" AND EXISTS "${path}")
      # Fontconfig reads folders, and a package's folder may hold other packages' faces too.
      get_filename_component(name "${path}" NAME)
      file(CREATE_LINK "${path}" "${root}/fonts/${name}" SYMBOLIC)
      math(EXPR faces "${faces} + 1")
    elseif(path MATCHES "^/etc/fonts/conf\\.d/.*\\.conf$" AND NOT path MATCHES "/5[01]-(user|local)\\.conf$")
      # The user's and the machine's own additions may name further folders: they stay out.
      string(APPEND rules "  <include ignore_missing=\"yes\">${path}</include>\n")
    endif()
  endforeach()
  if(faces EQUAL 0)
    message(WARNING "${QUORRA_STOCK_FONT_PACKAGES} bring no font files: the tests run with this machine's fonts")
    return()
  endif()
  file(WRITE ${root}/fonts.conf
    "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
    "  <dir>${root}/fonts</dir>\n  <cachedir>${root}/cache</cachedir>\n${rules}</fontconfig>\n")
  set(QUORRA_TEST_FONTCONFIG ${root}/fonts.conf PARENT_SCOPE)
endfunction()

if(QUORRA_UI)
  quorra_stock_font_config()
endif()
