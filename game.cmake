# The game: every screen, popup and helper of Howzat in one library, and the build settings it reads.
set(HOWZAT_STORE_URL "https://play.google.com/store/apps/developer?id=QVX+Games" CACHE STRING
    "Web address the main menu's more-apps button opens (the maker's store page)")
set(HOWZAT_PRIVACY_URL "https://qvx-games.github.io/howzat/privacy-policy.html" CACHE STRING
    "Web address the main menu's privacy button opens")

add_library(howzat_game STATIC
  core/AppDelegate.cpp core/GameState.cpp
  ui/Helpers.cpp ui/Words.cpp
  menus/MainScreen.cpp menus/SplashScreen.cpp
  play/Countdown.cpp play/Lifelines.cpp play/Playarea.cpp play/QuestionFlow.cpp play/QuestionTimeline.cpp
  popups/ConfirmationPopup.cpp popups/LifeLineConfirmationPopup.cpp popups/PausePopup.cpp
  popups/RightAnswerPopup.cpp popups/TimeOver.cpp popups/VantoraPopup.cpp popups/WrongAnswerPopup.cpp)
howzat_library(howzat_game FOLDERS core ui menus play popups)
target_link_libraries(howzat_game PUBLIC howzat_engine howzat_bank howzat_host_calls)
target_compile_definitions(howzat_game PRIVATE
  HOWZAT_STORE_URL="${HOWZAT_STORE_URL}" HOWZAT_PRIVACY_URL="${HOWZAT_PRIVACY_URL}")

# The application's constants. Its description (core/AppDelegate.cpp) is made of them, which every
# platform reads, and the browser page gets them from the build (app.txt, web/build.sh): the title,
# the frame's narrowest and widest shape (width over height, as C++ and JavaScript both read them) and
# the colour of the bands around the frame (red, green, blue).
set(HOWZAT_APP_TITLE "Howzat")
set(HOWZAT_APP_MIN_ASPECT "1.6")
set(HOWZAT_APP_MAX_ASPECT "16.0/9")
set(HOWZAT_APP_BACKDROP "18,6,31")
target_compile_definitions(howzat_game PRIVATE
  HOWZAT_APP_TITLE="${HOWZAT_APP_TITLE}" HOWZAT_APP_MIN_ASPECT=${HOWZAT_APP_MIN_ASPECT}
  HOWZAT_APP_MAX_ASPECT=${HOWZAT_APP_MAX_ASPECT} HOWZAT_APP_BACKDROP=${HOWZAT_APP_BACKDROP})
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/app.txt CONTENT [[
title=@HOWZAT_APP_TITLE@
minAspect=@HOWZAT_APP_MIN_ASPECT@
maxAspect=@HOWZAT_APP_MAX_ASPECT@
backdrop=@HOWZAT_APP_BACKDROP@
]] @ONLY)

# The helper set no screen calls, with its own tests (tests/ui), kept out of the game library.
add_library(howzat_widgets STATIC ui/widgets/Widgets.cpp)
howzat_library(howzat_widgets FOLDERS ui/widgets)
target_link_libraries(howzat_widgets PUBLIC howzat_game)
