# Settings every target of ours gets: warnings as errors, optional sanitizers.
function(project_target t)
  target_compile_options(${t} PRIVATE
    -Wall -Wextra           # the usual set
    -Wshadow                # a member hidden by a local is a classic engine bug
    -Wnon-virtual-dtor      # reference-counted objects are deleted through base pointers
    -Woverloaded-virtual    # the node hierarchy overrides a lot; catch a missed signature
    -Wformat=2              # CCLog and friends take printf formats
    -Werror)
  # Only the shared libraries a program really calls are loaded at its start:
  # the engine library carries dependencies that most programs never call
  # (image formats, sound files, fonts), and every library loaded costs each
  # test process and the game's start-up. The movie decoder and the update
  # transfers open their libraries themselves, when first used.
  get_target_property(type ${t} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${t} PRIVATE -Wl,--as-needed)
  endif()
  if(ENGINE_SANITIZE)
    target_compile_options(${t} PRIVATE -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                                        -fno-sanitize-recover=undefined)
    target_link_options(${t} PRIVATE -fsanitize=address,undefined,float-cast-overflow)
  endif()
endfunction()

# Generated sources (bindings) keep the sanitizers but not the strict warnings.
function(generated_target t)
  target_compile_options(${t} PRIVATE -w)
  if(ENGINE_SANITIZE)
    target_compile_options(${t} PRIVATE -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                                        -fno-sanitize-recover=undefined)
    target_link_options(${t} PRIVATE -fsanitize=address,undefined,float-cast-overflow)
  endif()
endfunction()
