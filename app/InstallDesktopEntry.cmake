# Run by `cmake --install`: installs a desktop entry whose Exec and TryExec lines name their program by its full path
# in the prefix of this install. Menus start programs without the login shell's PATH, which lacks ~/.local/bin until
# the next login (or for good), so a bare program name would start nothing; and TryExec hides an entry left behind
# once the program is gone.

# The Exec key's quoting: an argument with a reserved character goes in double quotes, with ", `, $ and \ escaped,
# and a literal % is doubled; the value's own escaping then doubles each backslash once more.
function(desktop_exec_argument argument result)
    string(REPLACE "%" "%%" argument "${argument}")
    if(NOT argument MATCHES "^[A-Za-z0-9/._+%-]+$")
        string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" argument "${argument}")
        string(REPLACE "\\" "\\\\" argument "\"${argument}\"")
    endif()
    set(${result} "${argument}" PARENT_SCOPE)
endfunction()

#   install_desktop_entry(SOURCE STAGING_FOLDER BINDIR DESTINATION)
# BINDIR and DESTINATION are relative to the install prefix; the entry is written to STAGING_FOLDER first.
function(install_desktop_entry source staging bindir destination)
    file(READ "${source}" text)
    string(REGEX MATCHALL "\nExec=[^ \n]+" execs "${text}")
    list(REMOVE_DUPLICATES execs)
    foreach(exec IN LISTS execs)
        string(REPLACE "\nExec=" "" program "${exec}")
        desktop_exec_argument("${CMAKE_INSTALL_PREFIX}/${bindir}/${program}" full)
        string(REPLACE "${exec} " "\nExec=${full} " text "${text}")
        string(REPLACE "${exec}\n" "\nExec=${full}\n" text "${text}")
    endforeach()
    # TryExec is a plain string: only its backslashes are escaped.
    string(REGEX MATCHALL "\nTryExec=[^\n]+" tryexecs "${text}")
    foreach(tryexec IN LISTS tryexecs)
        string(REPLACE "\nTryExec=" "" program "${tryexec}")
        string(REPLACE "\\" "\\\\" full "${CMAKE_INSTALL_PREFIX}/${bindir}/${program}")
        string(REPLACE "${tryexec}\n" "\nTryExec=${full}\n" text "${text}")
    endforeach()
    get_filename_component(name "${source}" NAME)
    file(WRITE "${staging}/${name}" "${text}")
    file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${destination}" TYPE FILE FILES "${staging}/${name}")
    # file(INSTALL) lists the file in this scope: the install's list of files (install_manifest.txt) is the caller's.
    set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
