"""pydub's detect_nonsilent on one recording, as bench/words uses it: the words, then the gaps between
them of 70 ms or more as pauses, in seconds. The bound is pydub's usual one, 16 dB below the file's level."""
import sys

from pydub import AudioSegment
from pydub.silence import detect_nonsilent

audio = AudioSegment.from_wav(sys.argv[1])
ranges = detect_nonsilent(audio, min_silence_len=70, silence_thresh=audio.dBFS - 16, seek_step=1)
for start, end in ranges:
    print("word", start / 1000, end / 1000)
for (_, end), (start, _) in zip(ranges, ranges[1:]):
    if start - end >= 70:
        print("pause", end / 1000, start / 1000)
