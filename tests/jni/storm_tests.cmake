# The bridge's natives from 8 Java threads at once while the Java main thread runs the game loop, then
# while it makes and ends the engine again and again:
#   jni_thread_storm    com.qvx.test.ThreadStorm on howzat_jni_storm (engine + bridge +
#                       tests/jni/harness_storm.cc)
# tests/jni/tsan_storm.sh runs the same program on a ThreadSanitizer build.
# Included from jni_tests.cmake, which has checked for a JDK and set jni_src, jni_out, jni_java and
# jni_ads_class.

set(jni_storm_java
  ${jni_src}/storm/com/qvx/test/ThreadStorm.java
  ${jni_src}/storm/com/qvx/test/StormHarness.java
  ${jni_src}/storm/com/qvx/test/TsanCanary.java
  ${jni_src}/java/com/qvx/test/Calls.java
  ${jni_out}/gen/${jni_ads_class}.java)
set(jni_storm_stamp ${jni_out}/classes-storm.stamp)
add_custom_command(OUTPUT ${jni_storm_stamp}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${jni_out}/classes-storm
  COMMAND ${Java_JAVAC_EXECUTABLE} -Xlint:all -Werror -d ${jni_out}/classes-storm ${jni_storm_java}
  COMMAND ${CMAKE_COMMAND} -E touch ${jni_storm_stamp}
  DEPENDS ${jni_storm_java}
  COMMENT "javac: JVM thread storm classes"
  VERBATIM)

add_library(howzat_jni_storm SHARED ${jni_src}/harness_storm.cc)
target_compile_options(howzat_jni_storm PRIVATE ${HOWZAT_WARNINGS})
target_include_directories(howzat_jni_storm PRIVATE ${CMAKE_SOURCE_DIR})
target_include_directories(howzat_jni_storm SYSTEM PRIVATE ${JAVA_INCLUDE_PATH} ${JAVA_INCLUDE_PATH2})
target_link_libraries(howzat_jni_storm PRIVATE howzat_jvm howzat_engine)
set_target_properties(howzat_jni_storm PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${jni_out}/lib)
# One target builds all the storm needs, for the ThreadSanitizer script.
add_custom_target(howzat_jni_storm_all ALL DEPENDS ${jni_storm_stamp})
add_dependencies(howzat_jni_storm_all howzat_jni_storm)

add_test(NAME jni_thread_storm
  COMMAND ${jni_java} -cp ${jni_out}/classes-storm com.qvx.test.ThreadStorm howzat_jni_storm 8 1000)
set_tests_properties(jni_thread_storm PROPERTIES
  TIMEOUT 300
  PASS_REGULAR_EXPRESSION "all checks passed"
  FAIL_REGULAR_EXPRESSION "FAILED|WARNING in native method|FATAL ERROR in native method")
