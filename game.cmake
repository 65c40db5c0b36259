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

# The helper set no screen calls, with its own tests (tests/ui), kept out of the game library.
add_library(howzat_widgets STATIC ui/widgets/Widgets.cpp)
howzat_library(howzat_widgets FOLDERS ui/widgets)
target_link_libraries(howzat_widgets PUBLIC howzat_game)
