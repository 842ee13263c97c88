# velk web playground: the page (index.html, style.css and page.js, the
# bundled editor and UI) and the language guide as a page of its own
# (guide.html and guide.css) put in ${VELK_PLAYGROUND_DIR}; web/CMakeLists.txt
# includes it. The npm packages come from the tarballs in web/vendor/npm,
# so the build needs no network. Target: velk_page.
# To add or update a package: `npm pack NAME@VERSION` in web/vendor/npm
# (and the same for what it newly depends on), list each tarball in
# package.json as file:vendor/npm/..., then `npm install` in web/ to
# write package-lock.json, and remove the tarballs no longer listed.

# Host tools: a cross toolchain (emcmake) may point the search elsewhere.
find_program(NODE_EXECUTABLE NAMES node nodejs REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_program(NPM_EXECUTABLE NAMES npm REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_program(ESBUILD_EXECUTABLE NAMES esbuild REQUIRED NO_CMAKE_FIND_ROOT_PATH
  HINTS ${CMAKE_CURRENT_SOURCE_DIR}/node_modules/.bin)

set(velk_page_source ${CMAKE_CURRENT_SOURCE_DIR}/page)
file(MAKE_DIRECTORY ${VELK_PLAYGROUND_DIR})

# web/node_modules, installed again whenever the lockfile changes. The cache
# of the build's own keeps the install from the user's npm cache.
set(velk_npm_stamp ${CMAKE_CURRENT_BINARY_DIR}/npm_ci.stamp)
add_custom_command(OUTPUT ${velk_npm_stamp}
  COMMAND ${NPM_EXECUTABLE} ci --offline --no-audit --no-fund --no-update-notifier
    --cache ${CMAKE_CURRENT_BINARY_DIR}/npm-cache
  COMMAND ${CMAKE_COMMAND} -E touch ${velk_npm_stamp}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/package-lock.json ${CMAKE_CURRENT_SOURCE_DIR}/package.json
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
  COMMENT "Installing the playground's npm packages from web/vendor/npm"
  VERBATIM)
add_custom_target(velk_npm_packages DEPENDS ${velk_npm_stamp})

# The examples menu: every script of examples/, as a module the bundle takes
# in under the name velk-examples.
file(GLOB velk_example_scripts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.vlk)
set(velk_examples_module ${CMAKE_CURRENT_BINARY_DIR}/velk_examples.js)
add_custom_command(OUTPUT ${velk_examples_module}
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tools/collect_examples.mjs
    ${velk_examples_module} ${velk_example_scripts}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/collect_examples.mjs ${velk_example_scripts}
  COMMENT "Collecting the playground's examples"
  VERBATIM)

file(GLOB velk_page_modules CONFIGURE_DEPENDS ${velk_page_source}/*.js)
add_custom_command(OUTPUT ${VELK_PLAYGROUND_DIR}/page.js
  COMMAND ${ESBUILD_EXECUTABLE} ${velk_page_source}/main.js
    --bundle --format=iife --minify --target=es2020 --log-level=warning
    --alias:velk-examples=${velk_examples_module}
    --outfile=${VELK_PLAYGROUND_DIR}/page.js
  DEPENDS ${velk_page_modules} ${velk_examples_module} ${velk_npm_stamp}
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
  COMMENT "Bundling the playground's page.js"
  VERBATIM)

# The guide, docs/language.md, rendered by marked (a build-time package).
add_custom_command(OUTPUT ${VELK_PLAYGROUND_DIR}/guide.html
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tools/render_guide.mjs
    ${PROJECT_SOURCE_DIR}/docs/language.md ${VELK_PLAYGROUND_DIR}/guide.html
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/render_guide.mjs ${PROJECT_SOURCE_DIR}/docs/language.md ${velk_npm_stamp}
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
  COMMENT "Rendering the guide page"
  VERBATIM)

set(velk_page_outputs ${VELK_PLAYGROUND_DIR}/page.js ${VELK_PLAYGROUND_DIR}/guide.html)
foreach(file index.html style.css guide.css)
  add_custom_command(OUTPUT ${VELK_PLAYGROUND_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${velk_page_source}/${file} ${VELK_PLAYGROUND_DIR}/${file}
    DEPENDS ${velk_page_source}/${file}
    VERBATIM)
  list(APPEND velk_page_outputs ${VELK_PLAYGROUND_DIR}/${file})
endforeach()

add_custom_target(velk_page DEPENDS ${velk_page_outputs})
