# korvalt_include_root(TARGET PATH...)
# Gives TARGET an include root of its own, holding only the headers it offers to those that link it:
# each PATH (relative to src/, a folder or a header) is linked into that root under the same name.
# A library thus sees only what the libraries it links offer: a subsystem that includes a backend
# header it has no business with ("platform/x11/...") does not build.
function(korvalt_include_root target)
    set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
    foreach(path IN LISTS ARGN)
        cmake_path(GET path PARENT_PATH parent)
        file(MAKE_DIRECTORY ${root}/${parent})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${path} ${root}/${path} SYMBOLIC)
    endforeach()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL INTERFACE_LIBRARY)
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()
