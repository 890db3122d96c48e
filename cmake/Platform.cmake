# The device libraries behind the platform layer, found through pkg-config.
# Only src/platform/ includes their headers; everything else reaches them
# through the layer's own interfaces.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(KORVU_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(KORVU_GL REQUIRED IMPORTED_TARGET gl)
pkg_check_modules(KORVU_OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(KORVU_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(KORVU_FFMPEG REQUIRED IMPORTED_TARGET
                  libavformat libavcodec libswscale libswresample libavutil)
pkg_check_modules(KORVU_BULLET REQUIRED IMPORTED_TARGET bullet)
# Convex hulls of the physics layer (reentrant qhull).
pkg_check_modules(KORVU_QHULL REQUIRED IMPORTED_TARGET qhull_r)
# Text of the device dialog window.
pkg_check_modules(KORVU_PLATFORM_FREETYPE REQUIRED IMPORTED_TARGET freetype2)

# korvu_platform_link(<target>): the device libraries the platform layer uses.
# FFmpeg is opened at run time when the first video plays (its headers only
# are needed here): linked, it and the libraries it brings would be loaded
# by every start of the game.
function(korvu_platform_link target)
  if(TARGET ${target})
    target_link_libraries(${target} PUBLIC Threads::Threads PRIVATE
      PkgConfig::KORVU_SDL2 PkgConfig::KORVU_GL PkgConfig::KORVU_OPENAL
      PkgConfig::KORVU_SNDFILE PkgConfig::KORVU_BULLET PkgConfig::KORVU_QHULL
      PkgConfig::KORVU_PLATFORM_FREETYPE ${CMAKE_DL_LIBS})
    target_include_directories(${target} PRIVATE ${KORVU_FFMPEG_INCLUDE_DIRS})
    target_compile_options(${target} PRIVATE ${KORVU_FFMPEG_CFLAGS_OTHER})
    # Under the address sanitizer FFmpeg is loaded at start all the same: the
    # leak checker of this compiler's runtime faults while scanning the
    # thread-local blocks of a library opened later.
    if(KORVU_SANITIZE)
      target_link_libraries(${target} PUBLIC "-Wl,--push-state,--no-as-needed" PkgConfig::KORVU_FFMPEG
        "-Wl,--pop-state")
    endif()
  endif()
endfunction()
