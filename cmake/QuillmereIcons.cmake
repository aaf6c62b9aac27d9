# The icons the views draw, built into a Qt resource of the UI library under ":/icons/". They come
# from the Phosphor icon set (MIT licence) that scripts/setup.sh installs with npm; the list of
# files is the views' own icon table, so only what the views use is bundled. A missing file is
# left out with a warning, and the icon table test then names it.

include(${CMAKE_CURRENT_LIST_DIR}/QuillmereAssets.cmake)

function(quillmere_bundle_icons target table)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
    file(STRINGS ${table} lines REGEX "^QUILLMERE_ICON\\(")
    set(assets ${QUILLMERE_NPM_DIR}/node_modules/@phosphor-icons/core/assets)
    set(out_dir ${CMAKE_BINARY_DIR}/icons)
    set(outputs)
    set(missing)
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "\"([a-z]+/[a-z0-9-]+\\.svg)\"\\)")
            message(FATAL_ERROR "Unreadable icon table line: ${line}")
        endif()
        set(file ${CMAKE_MATCH_1})
        set(src ${assets}/${file})
        set(dst ${out_dir}/${file})
        if(EXISTS ${src})
            add_custom_command(OUTPUT ${dst} COMMAND ${CMAKE_COMMAND} -E copy ${src} ${dst}
                DEPENDS ${src} VERBATIM)
            list(APPEND outputs ${dst})
        else()
            list(APPEND missing ${file})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES outputs)
    # The icon set's licence travels with its files.
    set(licence ${assets}/../LICENSE)
    if(outputs AND EXISTS ${licence})
        add_custom_command(OUTPUT ${out_dir}/LICENSE
            COMMAND ${CMAKE_COMMAND} -E copy ${licence} ${out_dir}/LICENSE DEPENDS ${licence} VERBATIM)
        list(APPEND outputs ${out_dir}/LICENSE)
    endif()
    quillmere_add_asset_resource(${target} quillmere_icons /icons ${out_dir} Icons
        OUTPUTS ${outputs} MISSING ${missing})
endfunction()
