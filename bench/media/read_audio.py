#!/usr/bin/env python3
"""The floor of an audio extraction: the time to read only the audio bytes of a file.

read_audio.py ranges FILE > RANGES   lists the audio packets' byte ranges (ffprobe),
                                     adjacent packets merged
read_audio.py time FILE RANGES       reads exactly those ranges, prints the seconds
"""
import json
import os
import subprocess
import sys
import time


def ranges(path):
    probe = subprocess.run(
        ["ffprobe", "-v", "error", "-of", "json", "-select_streams", "a:0",
         "-show_entries", "packet=pos,size", path],
        check=True, capture_output=True).stdout
    merged = []
    for packet in json.loads(probe)["packets"]:
        start, size = int(packet["pos"]), int(packet["size"])
        if merged and merged[-1][0] + merged[-1][1] == start:
            merged[-1][1] += size
        else:
            merged.append([start, size])
    for start, size in merged:
        print(start, size)


def read(path, ranges_path):
    with open(ranges_path) as listing:
        wanted = [tuple(map(int, line.split())) for line in listing]
    fd = os.open(path, os.O_RDONLY)
    began = time.perf_counter()
    for start, size in wanted:
        os.pread(fd, size, start)
    elapsed = time.perf_counter() - began
    os.close(fd)
    print(f"{elapsed:.4f}")


if __name__ == "__main__":
    if sys.argv[1] == "ranges":
        ranges(sys.argv[2])
    else:
        read(sys.argv[2], sys.argv[3])
