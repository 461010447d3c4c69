# vendril_add_plugin(<target> PRODUCT_NAME <name> PLUGIN_CODE <code> LV2_URI <uri> [<juce_add_plugin options>...])
# A plug-in of the company as VST3, LV2 and Standalone, with the project's JUCE settings and modules.
# The product and the test plug-ins are all made by it, so that they are built and wrapped alike.
set(VENDRIL_COMPANY_EMAIL "support@quellmark.example.com")

function(vendril_add_plugin target)
    cmake_parse_arguments(ARG "" "PRODUCT_NAME;PLUGIN_CODE;LV2_URI" "" ${ARGN})

    juce_add_plugin(${target}
        PRODUCT_NAME "${ARG_PRODUCT_NAME}"
        COMPANY_NAME "Quellmark"
        COMPANY_WEBSITE "http://quellmark.example.com"
        COMPANY_EMAIL "${VENDRIL_COMPANY_EMAIL}"
        VERSION ${PROJECT_VERSION}
        PLUGIN_MANUFACTURER_CODE QLMK
        PLUGIN_CODE ${ARG_PLUGIN_CODE}
        COPY_PLUGIN_AFTER_BUILD FALSE
        LV2URI "${ARG_LV2_URI}"
        FORMATS VST3 LV2 Standalone
        ${ARG_UNPARSED_ARGUMENTS})

    # Debian's JUCE replaces the LV2URI argument with the product name; define it here instead.
    target_compile_definitions(${target} PUBLIC JucePlugin_LV2URI="${ARG_LV2_URI}")

    # The LV2 wrapper writes the e-mail as the author's foaf:mbox, a URI: a bare address would be
    # read as a path inside the bundle, while VST3 wants the bare address. Only the wrappers use it,
    # and each format target compiles its own wrapper, so each of them gets its own form in place of
    # the one JUCE defines on the shared code (and passes on from there).
    foreach(property COMPILE_DEFINITIONS INTERFACE_COMPILE_DEFINITIONS)
        get_target_property(definitions ${target} ${property})
        list(FILTER definitions EXCLUDE REGEX "^JucePlugin_ManufacturerEmail=")
        set_target_properties(${target} PROPERTIES ${property} "${definitions}")
    endforeach()
    target_compile_definitions(${target}_VST3 PRIVATE JucePlugin_ManufacturerEmail="${VENDRIL_COMPANY_EMAIL}")
    target_compile_definitions(${target}_Standalone PRIVATE JucePlugin_ManufacturerEmail="${VENDRIL_COMPANY_EMAIL}")
    target_compile_definitions(${target}_LV2 PRIVATE JucePlugin_ManufacturerEmail="mailto:${VENDRIL_COMPANY_EMAIL}")

    # The JUCE modules come compiled from vendril_juce_modules, not from the plug-in's own sources.
    # It must follow every layer that uses JUCE on each format's link line (see vendril_add_layer).
    target_link_libraries(${target} PRIVATE vendril_juce_modules vendril_warnings)
    set_target_properties(${target}_VST3 ${target}_LV2 ${target}_Standalone PROPERTIES VENDRIL_LINKS_JUCE_MODULES ON)
endfunction()
