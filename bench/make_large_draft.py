#!/usr/bin/env python3
"""Writes a large, realistic Jianying/CapCut draft content file for the draft benchmarks.

The file has several text tracks (one hidden) with some thousands of subtitle segments,
their text materials (mostly the JSON-in-a-string form, some in the older rich-text
form), video and audio tracks with their materials, and the many members the editors
keep at every level. Video clips are added until the file reaches the asked size.
The output is the same for the same arguments.

    make_large_draft.py OUTPUT [--size-mb 20] [--segments 5000] [--text-tracks 4] [--seed 1]
"""

import argparse
import json
import random
import uuid

FONT = "/Applications/VideoFusion-macOS.app/Contents/Resources/Font/SystemFont/zh-hans.ttf"
WORDS_EN = ("the of and to in is you that it he was for on are as with his they at be this have from "
            "or one had by word but not what all were we when your can said there use an each which she "
            "do how their if will up other about out many then them these so some her would make like").split()
WORDS_ZH = list("的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后多定行学法所民得经")


def new_id(rnd):
    return str(uuid.UUID(int=rnd.getrandbits(128), version=4)).upper()


def sentence(rnd):
    if rnd.random() < 0.5:
        return "".join(rnd.choice(WORDS_ZH) for _ in range(rnd.randint(6, 22)))
    words = [rnd.choice(WORDS_EN) for _ in range(rnd.randint(4, 14))]
    return " ".join(words).capitalize() + rnd.choice(".!?,")


def style(length, size):
    return {"fill": {"alpha": 1.0, "content": {"render_type": "solid", "solid": {"alpha": 1.0, "color": [1.0, 1.0, 1.0]}}},
            "font": {"id": "", "path": FONT}, "range": [0, length], "size": size,
            "strokes": [{"content": {"solid": {"alpha": 1.0, "color": [0.0, 0.0, 0.0]}}, "width": 0.08}]}


def text_material(rnd, mid, text, rich):
    size = rnd.choice([5.0, 6.0, 8.0])
    if rich:
        content = ('<font id="" path="%s"><color=(1.000000, 1.000000, 1.000000, 1.000000)><size=%.6f>[%s]</size></color></font>'
                   % (FONT, size, text))
    else:
        content = json.dumps({"styles": [style(len(text), size)], "text": text}, ensure_ascii=False, separators=(",", ":"))
    return {
        "add_type": 1, "alignment": 1, "background_alpha": 1.0, "background_color": "", "background_height": 0.14,
        "background_horizontal_offset": 0.0, "background_round_radius": 0.0, "background_style": 0,
        "background_vertical_offset": 0.0, "background_width": 0.14, "base_content": "", "bold_width": 0.0,
        "border_alpha": 1.0, "border_color": "#000000", "border_width": 0.08, "caption_template_info": {
            "category_id": "", "category_name": "", "effect_id": "", "is_new": False, "path": "", "request_id": "",
            "resource_id": "", "resource_name": "", "source_platform": 0},
        "check_flag": 7, "combo_info": {"text_templates": []}, "content": content, "fixed_height": -1.0,
        "fixed_width": -1.0, "font_category_id": "", "font_category_name": "", "font_id": "", "font_name": "",
        "font_path": FONT, "font_resource_id": "", "font_size": size, "font_source_platform": 0, "font_team_id": "",
        "font_title": "none", "font_url": "", "fonts": [], "force_apply_line_max_width": False,
        "global_alpha": 1.0, "group_id": "", "has_shadow": False, "id": mid, "initial_scale": 1.0,
        "inner_padding": -1.0, "is_rich_text": False, "italic_degree": 0, "ktv_color": "", "language": "",
        "layer_weight": 1, "letter_spacing": 0.0, "line_feed": 1, "line_max_width": 0.82, "line_spacing": 0.02,
        "multi_language_current": "none", "name": "", "original_size": [], "preset_category": "",
        "preset_category_id": "", "preset_has_set_alignment": False, "preset_id": "", "preset_index": 0,
        "preset_name": "", "recognize_task_id": "", "recognize_type": 0, "relevance_segment": [],
        "shadow_alpha": 0.9, "shadow_angle": -45.0, "shadow_color": "", "shadow_distance": 5.0,
        "shadow_point": {"x": 0.6363961030678928, "y": -0.6363961030678928}, "shadow_smoothing": 0.45,
        "shape_clip_x": False, "shape_clip_y": False, "source_from": "", "style_name": "", "sub_type": 0,
        "subtitle_keywords": None, "subtitle_template_original_fontsize": 0.0, "text_alpha": 1.0,
        "text_color": "#FFFFFF", "text_curve": None, "text_preset_resource_id": "", "text_size": 30,
        "text_to_audio_ids": [], "tts_auto_update": False, "type": "subtitle", "typesetting": 0,
        "underline": False, "underline_offset": 0.22, "underline_width": 0.05, "use_effect_default_color": True,
        "words": {"end_time": [], "start_time": [], "text": []},
    }


def segment(rnd, material_id, start, duration, refs, render_index, track_render_index=0):
    return {
        "caption_info": None, "cartoon": False,
        "clip": {"alpha": 1.0, "flip": {"horizontal": False, "vertical": False}, "rotation": 0.0,
                 "scale": {"x": 1.0, "y": 1.0}, "transform": {"x": 0.0, "y": -0.73}},
        "common_keyframes": [], "enable_adjust": True, "enable_color_correct_adjust": False,
        "enable_color_curves": True, "enable_color_match_adjust": False, "enable_color_wheels": True,
        "enable_lut": True, "enable_smart_color_adjust": False, "extra_material_refs": refs,
        "group_id": "", "hdr_settings": None, "id": new_id(rnd), "intensifies_audio": False,
        "is_placeholder": False, "is_tone_modify": False, "keyframe_refs": [], "last_nonzero_volume": 1.0,
        "material_id": material_id, "render_index": render_index,
        "responsive_layout": {"enable": False, "horizontal_pos_layout": 0, "size_layout": 0, "target_follow": "",
                              "vertical_pos_layout": 0},
        "reverse": False, "source_timerange": None, "speed": 1.0,
        "target_timerange": {"duration": duration, "start": start}, "template_id": "", "template_scene": "default",
        "track_attribute": 0, "track_render_index": track_render_index,
        "uniform_scale": {"on": True, "value": 1.0}, "visible": True, "volume": 1.0,
    }


def track(rnd, kind, segments, attribute=0):
    return {"attribute": attribute, "flag": 1 if kind == "text" else 0, "id": new_id(rnd),
            "is_default_name": True, "name": "", "segments": segments, "type": kind}


def speed(rnd):
    return {"curve_speed": None, "id": new_id(rnd), "mode": 0, "speed": 1.0, "type": "speed"}


def video_material(rnd, index):
    return {
        "aigc_type": "none", "audio_fade": None, "cartoon_path": "", "category_id": "", "category_name": "local",
        "check_flag": 63487, "crop": {"lower_left_x": 0.0, "lower_left_y": 1.0, "lower_right_x": 1.0,
                                      "lower_right_y": 1.0, "upper_left_x": 0.0, "upper_left_y": 0.0,
                                      "upper_right_x": 1.0, "upper_right_y": 0.0},
        "crop_ratio": "free", "crop_scale": 1.0, "duration": 10800000000, "extra_type_option": 0,
        "formula_id": "", "freeze": None, "has_audio": True, "height": 1080, "id": new_id(rnd),
        "intensifies_audio_path": "", "intensifies_path": "", "is_ai_generate_content": False,
        "is_copyright": False, "is_text_edit_overdub": False, "is_unified_beauty_mode": False,
        "local_id": "", "local_material_id": new_id(rnd).lower(), "material_id": "", "material_name": "clip%04d.mp4" % index,
        "material_url": "", "matting": {"flag": 0, "has_use_quick_brush": False, "has_use_quick_eraser": False,
                                        "interactiveTime": [], "path": "", "strokes": []},
        "media_path": "", "object_locked": None, "origin_material_id": "", "path": "/Users/u/Movies/Footage/clip%04d.mp4" % index,
        "picture_from": "none", "picture_set_category_id": "", "picture_set_category_name": "",
        "request_id": "", "reverse_intensifies_path": "", "reverse_path": "", "smart_motion": None,
        "source": 0, "source_platform": 0, "stable": {"matrix_path": "", "stable_level": 0,
                                                      "time_range": {"duration": 0, "start": 0}},
        "team_id": "", "type": "video", "video_algorithm": {"algorithms": [], "complement_frame_config": None,
                                                            "deflicker": None, "gameplay_configs": [],
                                                            "motion_blur_config": None, "noise_reduction": None,
                                                            "path": "", "quality_enhance": None,
                                                            "time_range": None},
        "width": 1920,
    }


def build(args):
    rnd = random.Random(args.seed)
    texts, speeds, canvases, videos, audios = [], [], [], [], []
    tracks = []
    total_us = 0

    # Subtitle tracks: the first three are source tracks, the last one is hidden.
    per_track = [args.segments // args.text_tracks] * args.text_tracks
    per_track[0] += args.segments - sum(per_track)
    for t, count in enumerate(per_track):
        segments, clock = [], rnd.randint(0, 2000000)
        for i in range(count):
            duration = rnd.randint(800000, 4500000)
            mid = new_id(rnd)
            texts.append(text_material(rnd, mid, sentence(rnd), rich=rnd.random() < 0.1))
            sp = speed(rnd)
            speeds.append(sp)
            segments.append(segment(rnd, mid, clock, duration, [sp["id"]], 14000 + t, 14000 + t))
            clock += duration + rnd.randint(0, 400000)
        total_us = max(total_us, clock)
        tracks.append(track(rnd, "text", segments, attribute=1 if t == args.text_tracks - 1 and t > 0 else 0))

    audio_id = new_id(rnd)
    audios.append({"app_id": 0, "category_id": "", "category_name": "local", "check_flag": 1, "duration": total_us,
                   "effect_id": "", "formula_id": "", "id": audio_id, "intensifies_path": "", "local_material_id": "",
                   "music_id": new_id(rnd).lower(), "name": "music.mp3", "path": "/Users/u/Music/music.mp3",
                   "request_id": "", "resource_id": "", "source_platform": 0, "team_id": "", "text_id": "",
                   "tone_category_id": "", "tone_category_name": "", "tone_effect_id": "", "tone_effect_name": "",
                   "tone_speaker": "", "tone_type": "", "type": "extract_music", "video_id": "", "wave_points": []})
    sp = speed(rnd)
    speeds.append(sp)
    tracks.append(track(rnd, "audio", [segment(rnd, audio_id, 0, total_us, [sp["id"]], 0)]))

    draft = {
        "canvas_config": {"height": 1080, "ratio": "original", "width": 1920}, "color_space": 0,
        "config": {"adjust_max_index": 1, "attachment_info": [], "combination_max_index": 1, "export_range": None,
                   "extract_audio_last_index": 1, "lyrics_recognition_id": "", "lyrics_sync": True,
                   "lyrics_taskinfo": [], "maintrack_adsorb": True, "material_save_mode": 0,
                   "original_sound_last_index": 1, "record_audio_last_index": 1, "sticker_max_index": 1,
                   "subtitle_recognition_id": "", "subtitle_sync": True, "subtitle_taskinfo": [],
                   "system_font_list": [], "video_mute": False, "zoom_info_params": None},
        "cover": None, "create_time": 0, "duration": total_us, "extra_info": None, "fps": 30.0,
        "free_render_index_mode_on": False, "group_container": None, "id": new_id(rnd),
        "keyframe_graph_list": [], "keyframes": {"adjusts": [], "audios": [], "effects": [], "filters": [],
                                                 "handwrites": [], "stickers": [], "texts": [], "videos": []},
        "last_modified_platform": {"app_id": 3704, "app_source": "lv", "app_version": "4.7.2",
                                   "device_id": "", "hard_disk_id": "", "mac_address": "", "os": "mac",
                                   "os_version": "13.4"},
        "materials": {"audio_balances": [], "audio_effects": [], "audio_fades": [], "audios": audios, "beats": [],
                      "canvases": canvases, "chromas": [], "color_curves": [], "digital_humans": [], "drafts": [],
                      "effects": [], "flowers": [], "green_screens": [], "handwrites": [], "hsl": [], "images": [],
                      "log_color_wheels": [], "loudnesses": [], "manual_deformations": [], "masks": [],
                      "material_animations": [], "material_colors": [], "placeholders": [], "plugin_effects": [],
                      "primary_color_wheels": [], "realtime_denoises": [], "shapes": [], "smart_crops": [],
                      "sound_channel_mappings": [], "speeds": speeds, "stickers": [], "tail_leaders": [],
                      "text_templates": [], "texts": texts, "transitions": [], "video_effects": [],
                      "video_trackings": [], "videos": videos, "vocal_beautifys": [], "vocal_separations": []},
        "mutable_config": None, "name": "", "new_version": "110.0.0",
        "platform": {"app_id": 3704, "app_source": "lv", "app_version": "4.7.2", "os": "mac"},
        "relationships": [], "render_index_track_mode_on": False, "retouch_cover": None, "source": "default",
        "static_cover_image_path": "", "tracks": tracks, "update_time": 0, "version": 360000,
    }

    # Video clips (material, speed, canvas and segment each) until the file is big enough.
    dump = lambda: json.dumps(draft, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
    target = int(args.size_mb * 1024 * 1024)
    video_segments = []
    tracks.insert(0, track(rnd, "video", video_segments))

    def add_clips(count):
        for _ in range(count):
            index = len(videos)
            videos.append(video_material(rnd, index))
            sp = speed(rnd)
            speeds.append(sp)
            canvas = {"album_image": "", "blur": 0.0, "color": "", "id": new_id(rnd), "image": "",
                      "image_id": "", "image_name": "", "source_platform": 0, "team_id": "", "type": "canvas_color"}
            canvases.append(canvas)
            video_segments.append(segment(rnd, videos[-1]["id"], index * 3000000, 3000000,
                                          [sp["id"], canvas["id"]], 0))

    size = len(dump())
    add_clips(10)
    per_clip = (len(dump()) - size) / 10
    if target > size:
        add_clips(max(0, int((target - len(dump())) / per_clip)))
    return dump()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("output")
    parser.add_argument("--size-mb", type=float, default=20.0)
    parser.add_argument("--segments", type=int, default=5000)
    parser.add_argument("--text-tracks", type=int, default=4)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    data = build(args)
    with open(args.output, "wb") as f:
        f.write(data)
    print("%s: %.1f MB, %d text segments" % (args.output, len(data) / 1048576, args.segments))


if __name__ == "__main__":
    main()
