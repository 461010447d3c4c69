# JUCE 7 from Debian's juce-modules-source. Its version file accepts only the exact version.
find_package(JUCE 7.0.5 EXACT CONFIG REQUIRED)

# Debian's "+ds" JUCE has its bundled FLAC and Ogg Vorbis removed: use the system libraries.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VENDRIL_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)

# The JUCE modules the product uses.
set(VENDRIL_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_cryptography juce_graphics juce_gui_basics
    juce_gui_extra juce_audio_basics juce_audio_formats juce_audio_devices juce_audio_processors
    juce_audio_utils)
# Their main headers ("<juce_core/juce_core.h>"), for precompiled headers.
set(VENDRIL_JUCE_MODULE_HEADERS ${VENDRIL_JUCE_MODULES})
list(TRANSFORM VENDRIL_JUCE_MODULE_HEADERS REPLACE "^(.+)$" "<\\1/\\1.h>")

# Every JUCE define the project uses, in one place. Everything that compiles JUCE headers or JUCE
# sources links this, so that all translation units see the same class layouts.
add_library(vendril_juce_config INTERFACE)
add_library(Vendril::juce_config ALIAS vendril_juce_config)
target_compile_definitions(vendril_juce_config INTERFACE
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_JACK=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0
    $<$<CONFIG:Debug>:DEBUG=1>
    $<$<CONFIG:Debug>:_DEBUG=1>)
target_link_libraries(vendril_juce_config INTERFACE PkgConfig::VENDRIL_CODECS)

# JUCE headers without JUCE sources, for the project's layer libraries. The module sources are
# compiled once per build, by vendril_juce_modules.
add_library(vendril_juce_headers INTERFACE)
add_library(Vendril::juce_headers ALIAS vendril_juce_headers)
target_link_libraries(vendril_juce_headers INTERFACE vendril_juce_config)
foreach(module IN LISTS VENDRIL_JUCE_MODULES)
    target_include_directories(vendril_juce_headers SYSTEM INTERFACE
        $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(vendril_juce_headers INTERFACE JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()

# The product's name, for the plug-in and for the JUCE code that names it to the system.
set(VENDRIL_PRODUCT_NAME "Vendril 2")

# The JUCE modules compiled once, for every binary: the plug-ins (the product's and the test
# plug-in's shared code), tests, benchmarks and tools. Compiled into each plug-in as well, as
# juce_add_plugin does, they took 2.4 times the processor time in a release build.
# On this platform the module sources read two of the plug-in settings, given here with the
# product's values: JACK names its client after the product, and windows carry no splash screen
# (the Standalone is built). The other settings are read by the wrappers alone, which each plug-in
# compiles with its own. Symbols are hidden as in a plug-in, which changes nothing in an executable.
# The VST3 and LV2 hosting lets the plug-in tests load the built plug-ins as a JUCE host would; the
# plug-ins carry it unused (JUCE's VST3 wrapper then takes the SDK's implementation from it).
#
# A build folder may take the library from another one instead (VENDRIL_JUCE_MODULES_LIBRARY): the
# fuzz build, whose JUCE is not instrumented, takes the release build's (tools/run-tests). The
# library must come from a build of the same build type and JUCE settings.
set(VENDRIL_JUCE_MODULES_LIBRARY "" CACHE FILEPATH
    "A libvendril_juce_modules.a of another build folder (same build type) to link instead of compiling JUCE")
if(VENDRIL_JUCE_MODULES_LIBRARY)
    add_library(vendril_juce_modules STATIC IMPORTED GLOBAL)
    set_target_properties(vendril_juce_modules PROPERTIES IMPORTED_LOCATION "${VENDRIL_JUCE_MODULES_LIBRARY}")
    # What the modules link (system libraries, header targets), without the modules' own sources.
    set(pending ${VENDRIL_JUCE_MODULES})
    set(seen "")
    set(module_links "")
    while(pending)
        list(POP_FRONT pending module)
        if(module IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${module})
        get_target_property(links juce::${module} INTERFACE_LINK_LIBRARIES)
        foreach(link IN LISTS links)
            string(REGEX REPLACE "^juce::" "" name "${link}")
            if(name IN_LIST VENDRIL_JUCE_MODULES)
                list(APPEND pending ${name})
            else()
                list(APPEND module_links ${link})
            endif()
        endforeach()
    endwhile()
    list(REMOVE_DUPLICATES module_links)
    target_link_libraries(vendril_juce_modules INTERFACE ${module_links})
    set(scope INTERFACE)
else()
    add_library(vendril_juce_modules STATIC)
    foreach(module IN LISTS VENDRIL_JUCE_MODULES)
        target_link_libraries(vendril_juce_modules PRIVATE juce::${module})
    endforeach()
    target_compile_definitions(vendril_juce_modules PRIVATE
        "JUCE_JACK_CLIENT_NAME=\"${VENDRIL_PRODUCT_NAME}\"" JucePlugin_Build_Standalone=1)
    set_target_properties(vendril_juce_modules PROPERTIES
        C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    set(scope PUBLIC)
endif()
add_library(Vendril::juce_modules ALIAS vendril_juce_modules)
# Not juce::juce_recommended_config_flags: it adds -O3 to Release builds, which build with -O2.
target_link_libraries(vendril_juce_modules ${scope} vendril_juce_headers juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
target_compile_definitions(vendril_juce_modules ${scope} JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1)
