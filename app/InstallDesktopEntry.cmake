# Run by `cmake --install`: writes the desktop entry with the program's
# installed path, quoted as the entry's Exec key wants it.
foreach(dir BINDIR DATADIR)
    if(IS_ABSOLUTE "${CPUIDVIEW_${dir}}")
        set(${dir} "${CPUIDVIEW_${dir}}")
    else()
        set(${dir} "${CMAKE_INSTALL_PREFIX}/${CPUIDVIEW_${dir}}")
    endif()
endforeach()

set(program "${BINDIR}/cpuidview")
if(program MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
    # Inside double quotes ", `, $ and \ take a backslash, and every
    # backslash is then written twice, as in any of the entry's strings.
    string(REPLACE "\\" "\\\\" program "${program}")
    string(REPLACE "\"" "\\\"" program "${program}")
    string(REPLACE "`" "\\`" program "${program}")
    string(REPLACE "$" "\\$" program "${program}")
    string(REPLACE "\\" "\\\\" program "${program}")
    set(program "\"${program}\"")
endif()
# A literal percent sign is doubled, quoted or not: % starts a field code.
string(REPLACE "%" "%%" program "${program}")
set(CPUIDVIEW_EXEC "${program}")

set(entry "$ENV{DESTDIR}${DATADIR}/applications/cpuidview.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${CPUIDVIEW_ENTRY_TEMPLATE}" "${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
