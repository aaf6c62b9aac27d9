# The application's own font files, built into a Qt resource of the core library under
# ":/fonts/". JetBrains Mono comes from Debian's package; the other families come from the
# npm packages that scripts/setup.sh installs, where each weight is split into a latin and a
# latin-ext file: the two are merged into one face, since Qt keeps a single file per family and
# style. A face whose sources are missing is left out, and the registration at launch reports it.

include(${CMAKE_CURRENT_LIST_DIR}/QuillmereAssets.cmake)

if(NOT QUILLMERE_NPM_DIR)
    if(EXISTS ${CMAKE_BINARY_DIR}/npm/node_modules)
        set(default_npm_dir ${CMAKE_BINARY_DIR}/npm)
    else()
        set(default_npm_dir ${CMAKE_SOURCE_DIR}/build/npm)
    endif()
    set(QUILLMERE_NPM_DIR ${default_npm_dir} CACHE PATH "Where scripts/setup.sh installed the npm assets" FORCE)
endif()

function(quillmere_bundle_fonts target)
    set(out_dir ${CMAKE_BINARY_DIR}/fonts)
    set(fontsource ${QUILLMERE_NPM_DIR}/node_modules/@fontsource)
    find_program(QUILLMERE_FONT_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
    set(can_merge OFF)
    if(QUILLMERE_FONT_PYTHON)
        execute_process(COMMAND ${QUILLMERE_FONT_PYTHON} -c "import fontTools.merge, brotli"
            RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
        if(rc EQUAL 0)
            set(can_merge ON)
        endif()
    endif()

    set(outputs)
    set(missing)
    foreach(face Regular SemiBold)
        set(src /usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-${face}.ttf)
        set(dst ${out_dir}/JetBrainsMono-${face}.ttf)
        if(EXISTS ${src})
            add_custom_command(OUTPUT ${dst} COMMAND ${CMAKE_COMMAND} -E copy ${src} ${dst}
                DEPENDS ${src} VERBATIM)
            list(APPEND outputs ${dst})
        else()
            list(APPEND missing JetBrainsMono-${face})
        endif()
    endforeach()

    # resource name, package, weight
    set(merged
        "IBMPlexMono-Regular|ibm-plex-mono|400"
        "IBMPlexMono-SemiBold|ibm-plex-mono|600"
        "GoogleSansCode-Light|google-sans-code|300"
        "GoogleSansCode|google-sans-code|400"
        "GoogleSansCode-SemiBold|google-sans-code|600"
        "DMSans-Light|dm-sans|300"
        "DMSans|dm-sans|400"
        "DMSans-SemiBold|dm-sans|600"
        "SourceSans3-Light|source-sans-3|300"
        "SourceSans3|source-sans-3|400"
        "SourceSans3-SemiBold|source-sans-3|600")
    foreach(entry IN LISTS merged)
        string(REPLACE "|" ";" entry ${entry})
        list(GET entry 0 name)
        list(GET entry 1 package)
        list(GET entry 2 weight)
        set(latin ${fontsource}/${package}/files/${package}-latin-${weight}-normal.woff2)
        set(latin_ext ${fontsource}/${package}/files/${package}-latin-ext-${weight}-normal.woff2)
        set(dst ${out_dir}/${name}.ttf)
        if(can_merge AND EXISTS ${latin} AND EXISTS ${latin_ext})
            add_custom_command(OUTPUT ${dst}
                COMMAND ${QUILLMERE_FONT_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/merge-font-subsets.py
                    ${dst} ${latin} ${latin_ext}
                DEPENDS ${latin} ${latin_ext} ${CMAKE_SOURCE_DIR}/scripts/merge-font-subsets.py
                VERBATIM)
            list(APPEND outputs ${dst})
        else()
            list(APPEND missing ${name})
        endif()
    endforeach()
    quillmere_add_asset_resource(${target} quillmere_fonts /fonts ${out_dir} Fonts
        OUTPUTS ${outputs} MISSING ${missing})
endfunction()
