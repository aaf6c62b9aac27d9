# Builds the asset files a setup step provided into a Qt resource of `target`, and names those
# that are missing (the application reports them at run time, or a test does).
function(quillmere_add_asset_resource target resource prefix base kind)
    cmake_parse_arguments(A "" "" "OUTPUTS;MISSING" ${ARGN})
    if(A_MISSING)
        message(WARNING "${kind} left out of the application (run scripts/setup.sh): ${A_MISSING}")
    endif()
    if(A_OUTPUTS)
        set_source_files_properties(${A_OUTPUTS} PROPERTIES GENERATED TRUE)
        qt_add_resources(${target} ${resource} PREFIX ${prefix} BASE ${base} FILES ${A_OUTPUTS})
    endif()
endfunction()
