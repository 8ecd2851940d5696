# kelvorin without a display: --help prints the usage and ends with 0; a
# start without --help says that there is no display and ends with 2.
# cmake -DPROGRAM=... -P StartWithoutDisplay.cmake
set(no_display ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM)
execute_process(COMMAND ${no_display} ${PROGRAM} --help RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 30)
if(NOT status EQUAL 0 OR NOT out MATCHES "使い方: kelvorin \\[作業フォルダ\\]")
  message(FATAL_ERROR "kelvorin --help without a display: status ${status}\n${out}${err}")
endif()
execute_process(COMMAND ${no_display} ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 30)
if(NOT status EQUAL 2 OR NOT err MATCHES "画面（ディスプレイ）がないため始められません")
  message(FATAL_ERROR "kelvorin without a display: status ${status}\n${out}${err}")
endif()
