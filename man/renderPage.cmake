# Renders one manual page from its scdoc source: fills in the version and the folder the
# documentation and examples are installed in, converts to roff and compresses it as
# Debian installs manual pages. Run with cmake -P, or included by the install step.
#
# In: SOURCE (the page.1.scd.in), OUTPUT (the page.1.gz to make), VERSION, DOCDIR,
# SCDOC, GZIP.
get_filename_component(work ${OUTPUT} DIRECTORY)
get_filename_component(page ${SOURCE} NAME_WE)
set(PROJECT_VERSION ${VERSION})
set(PATHORB_INSTALLED_DOCDIR ${DOCDIR})
# In running text scdoc reads _ and * as underline and bold marks: a folder named with them
# (a temporary prefix, say) is escaped there. Literal blocks take it as it is.
string(REPLACE "\\" "\\\\" inlineDocdir "${DOCDIR}")
string(REPLACE "_" "\\_" inlineDocdir "${inlineDocdir}")
string(REPLACE "*" "\\*" inlineDocdir "${inlineDocdir}")
set(PATHORB_INSTALLED_DOCDIR_INLINE ${inlineDocdir})
configure_file(${SOURCE} ${work}/${page}.1.scd @ONLY)
# scdoc reads its source on standard input and writes roff on standard output.
execute_process(COMMAND ${SCDOC} INPUT_FILE ${work}/${page}.1.scd OUTPUT_FILE ${work}/${page}.1
                RESULT_VARIABLE scdocStatus)
if(NOT scdocStatus EQUAL 0)
  message(FATAL_ERROR "scdoc failed on ${SOURCE}")
endif()
# -n leaves the name and time out, so the same page compresses to the same bytes.
execute_process(COMMAND ${GZIP} -9 -n -f -k ${work}/${page}.1 RESULT_VARIABLE gzipStatus)
if(NOT gzipStatus EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${work}/${page}.1")
endif()
