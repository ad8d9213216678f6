#!/usr/bin/env python3
"""Writes the starting programs of runtime_ops_fuzzer into fuzz/corpus/runtime_ops/.

A program is a list of operations, each an operation name (as in the target's table of
operations) followed by the argument bytes it reads, one byte per small argument. The
target reads its input from the end (FuzzedDataProvider), so the bytes are written in
reverse. After each operation come a few filler bytes: the filler value reads as a small
argument, and as an operation it is OpClearFailures, so an operation that reads fewer
arguments than given still leaves the rest of the program in step.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "runtime_ops_fuzzer.cpp")
OUT = os.path.join(HERE, "corpus", "runtime_ops")


def operation_indices():
    text = open(SOURCE).read()
    table = re.search(r"kOperations\[\] = \{(.*?)\};", text, re.S).group(1)
    names = re.findall(r"Op\w+", table)
    return {name: i for i, name in enumerate(names)}


OPS = operation_indices()
FILLER = OPS["OpClearFailures"]
PAD = 3


def program(*steps):
    """steps: (name, arg, arg, ...) tuples; args are byte values in reading order."""
    out = []
    for step in steps:
        out.append(OPS[step[0]])
        out.extend(step[1:])
        out.extend([FILLER] * PAD)
    return bytes(reversed(out))


# Argument shorthands (byte values as the target reads them).
NO, YES = 0, 1


def open_window(number, flags=1, size=40):  # flags 1: hidden
    return ("OpWindowOpen", NO, number, flags, size + 2)


def open_dynamic(flags=1):
    return ("OpWindowOpen", YES, flags, 42)


SEEDS = {
    "windows_open_close": [open_window(0), open_window(1, 0), ("OpWindowClose", 1, 0),
                           open_window(0), ("OpWindowClose", 1, 1)],
    "windows_dynamic": [open_dynamic(), open_dynamic(0), ("OpWindowClose", 1, 4),
                        ("OpWindowClose", 0)],
    "windows_reopen_visible": [open_window(2, 0), open_window(2, 3), open_window(2, 4)],
    "windows_hook_reenters": [open_window(0, 0), ("OpWindowHook", 0, YES),
                              ("OpInject", 0, 2, 30, 30), ("OpTake", 0),
                              ("OpWindowClose", 1, 0)],
    "windows_global_hook": [("OpGlobalHook", YES), open_window(1, 0), open_dynamic(0),
                            ("OpTake", 2, 5)],
    "windows_input": [open_window(0, 0), ("OpInject", 0, 1, YES), ("OpInject", 0, 4),
                      ("OpInject", 0, 6), ("OpInject", 0, 0), ("OpTake", 0), ("OpTake", 0)],
    "events_post_poll": [open_window(0), ("OpPost", 0, 0, YES, 1, 0), ("OpPost", 4, 0, YES, 1, 2),
                         ("OpTake", 0), ("OpTake", 1), ("OpTake", 2, 10)],
    "events_data_released": [open_window(1), ("OpPost", 3, 1, YES, 1, 2),
                             ("OpPost", 3, 1, YES, 1, 2), ("OpTake", 1), ("OpPurge", 1)],
    "events_purge": [open_window(0), open_window(1), ("OpPost", 1, 0, YES, 0, 2),
                     ("OpPost", 1, 1, YES, 0, 2), ("OpPurge", 0), ("OpWindowClose", 1, 1)],
    "events_wait_timeout": [("OpTake", 2, 40), ("OpTake", 2, 0), ("OpTake", 0)],
    "bindings_reenter": [open_window(0), ("OpBind", 0, 1, 0, 0, 0),
                         ("OpPost", 1, 0, YES, 0, 2), ("OpTake", 0)],
    "bindings_close_owner": [open_window(1), ("OpBind", 1, 4, 1, 0, 0),
                             ("OpPost", 4, 1, YES, 1, 0), ("OpWindowClose", 1, 1),
                             ("OpUnbind", 1)],
    "bindings_deactivate_reopen": [open_window(0, 0), open_window(1, 0),
                                   ("OpBind", 1, 3, 1, 0, 0), ("OpWindowClose", 1, 1),
                                   ("OpTake", 0)],
    "screen_open_flip": [open_window(0, 0), ("OpScreenOpen", 0, 33, 25, 4, 4, NO, 0, 0),
                         ("OpFlip",), ("OpFlip",), ("OpScreenClose",)],
    "screen_draw_all": [open_window(0, 0), ("OpScreenOpen", 0, 33, 25, 4, 4, NO, 0, 0),
                        ("OpDrawBegin", NO)]
    + [("OpDraw", 0x40, 0, 0, 0, i, 3, 3, 3, 3, 3, 3, 3, 3) for i in range(26)]
    + [("OpDrawEnd",), ("OpFlip",)],
    "screen_close_in_bracket": [open_window(0, 0), ("OpScreenOpen", 0, 33, 25, 4, 4, NO, 0, 0),
                                ("OpDrawBegin", NO), ("OpDraw", 1, 0, 0, 0, 1, 3, 3, 3, 3),
                                ("OpScreenClose",), ("OpDraw", 1, 0, 0, 0, 19, 3, 3),
                                ("OpDrawEnd",)],
    "screen_begin_twice": [open_window(0, 0), ("OpScreenOpen", 0, 33, 25, 4, 4, NO, 0, 0),
                           ("OpDrawBegin", NO), ("OpDraw", 0, 0, 0, 0, 5), ("OpDrawBegin", YES),
                           ("OpDrawEnd",)],
    "screen_hostile_coordinates": [open_window(0, 0), ("OpScreenOpen", 0, 33, 25, 4, 4, NO, 0, 0),
                                   ("OpDrawBegin", NO),
                                   ("OpDraw", 0, 0, 0, 0, 1, 0, 1, 0, 1),
                                   ("OpDraw", 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 1),
                                   ("OpDraw", 0, 0, 0, 0, 14, 1, 1, 0, 0),
                                   ("OpDraw", 0, 0, 0, 0, 13, 3, 3, 3, 3, 0, 4),
                                   ("OpDraw", 0, 0, 0, 0, 17, 1, 3, 3, 3, 3, 0, 41),
                                   ("OpDrawEnd",)],
    "screen_zero_size": [open_window(0, 0), ("OpScreenOpen", 0, 0, 25, 4, 4, YES, 0, 0),
                         ("OpScreenOpen", 0, 1, 0, 4, 4, NO, 0, 0), ("OpFlip",)],
    "sprites_render_target": [open_window(0, 0), ("OpScreenOpen", 0, 33, 25, 4, 4, NO, 0, 0),
                              ("OpSpriteMake", NO, 1, 7, 3, YES), ("OpSpriteTarget", 2),
                              ("OpDrawBegin", NO), ("OpDraw", 0, 0, 0, 0, 1, 3, 3, 3, 3),
                              ("OpDrawEnd",), ("OpFlip",), ("OpSpriteTarget", 2),
                              ("OpScreenClose",)],
    "sprites_close": [open_window(0, 0), ("OpScreenOpen", 0, 33, 25, 4, 4, NO, 0, 0),
                      ("OpSpriteMake", NO, 0, 3, 3, NO), ("OpSpriteMake", YES, 3, 3, YES),
                      ("OpSpriteClose", 1), ("OpSpriteClose", 0)],
    "arrays_alloc_copy_free": [("OpArrayAlloc", 0, 5, YES), ("OpArrayAlloc", 1, 3, YES),
                               ("OpArrayWrite", 0, 2, 7, 7, 7, 7), ("OpArrayCopy", 0, 1, YES),
                               ("OpArrayFree", 0), ("OpArrayFree", 1)],
    "arrays_records_move": [("OpArrayAlloc", 0, 4, NO), ("OpArrayWrite", 0, 1, 2, 2),
                            ("OpArrayMove", 0, 1), ("OpArrayCopy", 1, 2, YES),
                            ("OpArrayFree", 1)],
    "arrays_multi_hostile": [("OpArrayMulti", 2, 0, 3, 3), ("OpArrayMulti", 1, 1, 2),
                             ("OpArrayMulti", 0, 4)],
    "structs_moved_field": [("OpStructMoveField", 0, 1, YES), ("OpStructCopy", 2, 0),
                            ("OpStructMoveField", 1, 2, NO), ("OpStructCopy", 0, 1),
                            ("OpStructReset", 2, YES, YES, 2)],
    "maps_add_walk_delete": [("OpMapNew", 0, 5, NO, NO), ("OpMapAdd", 0, NO, NO, 0),
                             ("OpMapAdd", 0, NO, NO, 1), ("OpMapAdd", 0, YES, NO, 2),
                             ("OpMapWalk", 0, YES, NO, YES), ("OpMapFree", 0)],
    "maps_records_copy_move": [("OpMapNew", 0, 3, YES, NO), ("OpMapAdd", 0, NO, NO, 0, 1),
                               ("OpMapNew", 1, 3, YES, NO), ("OpMapCopy", 0, 1, YES),
                               ("OpMapMove", 1, 2), ("OpMapFind", 2, NO, 0, YES),
                               ("OpMapClear", 2)],
    "maps_int_keys": [("OpMapNew", 1, 2, NO, YES, YES), ("OpMapAdd", 1, NO, YES, 3),
                      ("OpMapFind", 1, YES, 3, YES), ("OpMapCopy", 1, 0, NO)],
    "things_close_reenters": [("OpThingCreate", NO, 1, 0, 0, 0, 0), ("OpThingCreate", YES, 0, 0, 0, 0),
                              ("OpThingCreate", NO, 1, 0, 0, 0, 0), ("OpThingClose", 5),
                              ("OpThingWalk", YES, NO), ("OpThingClose", 0)],
    "pools": [("OpPoolCreate", 0, 13, 2, 18, 0), ("OpPoolAlloc", 0), ("OpPoolAlloc", 0),
              ("OpPoolAlloc", 0), ("OpPoolFree", 0, 1), ("OpPoolCreate", 1, 13, 2, 18, 4),
              ("OpPoolAlloc", 1), ("OpPoolClearOrDestroy", 0, NO), ("OpPoolClearOrDestroy", 1, YES)],
    "failures_runtime_heap": [("OpFailAllocations", 3, 0), open_window(0), open_dynamic(),
                              ("OpPost", 1, 0, YES, 0, 2), ("OpMapNew", 0, 3, NO, NO),
                              ("OpArrayAlloc", 0, 4, NO), ("OpClearFailures",)],
    "failures_everywhere": [("OpFailAllocations", 6, 2), open_window(0, 0),
                            ("OpScreenOpen", 0, 33, 25, 4, 4, NO, 0, 0), ("OpDrawBegin", NO),
                            ("OpDraw", 0, 0, 0, 0, 17, 1, 3, 3, 3, 3, 0, 41), ("OpDrawEnd",)],
    "failures_string_heap": [("OpFailAllocations", 1, 1), ("OpStructReset", 0, YES, YES, 0),
                             ("OpArrayAlloc", 1, 3, NO), ("OpArrayWrite", 1, 0, 1),
                             ("OpStructCopy", 0, 2)],
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, steps in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(program(*steps))
    print(f"{len(SEEDS)} seeds in {OUT}", file=sys.stderr)


if __name__ == "__main__":
    main()
