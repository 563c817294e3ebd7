"""Writes the .xls files of the golden cases open_xls_* (their before/ folders) from
xls_fixtures: a sound workbook in each of the two versions, and the damaged, encrypted, too old
and non-workbook files that must be refused. Run it to make them again:

    python3 tests/workbook/make_xls_cases.py tests/golden/cases
"""
import pathlib
import struct
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import xls_fixtures as x  # noqa: E402

ROWS = [
    ["Прайс-лист"],
    [],
    ["Код", "Наименование", "Артикул", "Ед.", "Цена", "Остаток"],
    ["01. Мебель"],
    ["01.01 Диваны"],
    [("rk", 101), "Диван", "ДВ-01", "шт", ("rk100", 245.5), ("rk", 12)],
    [102.0, ("label", "Диван угловой"), "ДВ-02", "шт", 31900.0, ("formula_str", "3 шт")],
    ["01.02 Кресла"],
    [("rk", 103), ("rstring", "Кресло"), "КР-01", "шт", 8900.0, ("formula", 7.0)],
    ["02. Столы, стулья"],
    [("rk", 201), "Стул", "СТ-01", "шт", 1500.0, 1000.0],
]

# Enough rows that the workbook stream is past the mini stream's limit and fills several
# sectors, so that its chain can be broken.
FILLER = [[f"примечание {i}"] for i in range(300)]


def sound_biff8():
    return x.compound_file([("Workbook", x.biff8_workbook([("Прайс", ROWS + FILLER)]))])


def workbook_sectors(data):
    start, _ = x.stream_start(data, "Workbook")
    return start


def set_fat(data, index, value):
    data = bytearray(data)
    struct.pack_into("<I", data, x.fat_offset(data, index), value)
    return bytes(data)


def directory_cycle(data, name):
    """The directory entry `name` made its own left sibling, so that a walk of the entries
    that looks for the workbook would go round for ever."""
    data = bytearray(data)
    _, at = x.stream_start(data, name)
    index = (at % 512) // 128
    struct.pack_into("<I", data, at + 0x44, index)
    return bytes(data)


def cases():
    sound = sound_biff8()
    first = workbook_sectors(sound)
    globals_with_password = x.biff8_workbook([("Прайс", ROWS)], extra=[x.filepass_record()])
    old_bof = x.record(0x0409, struct.pack("<HHH", 0, 0x0010, 0))
    text_document = x.compound_file([("WordDocument", b"\xEC\xA5" + b"\0" * 5000)])
    cover = [["ООО Уют"], ["Прайс на обороте"]]
    three_sheets = x.compound_file([("Workbook", x.biff8_workbook(
        [("Обложка", cover), ("Старый", ROWS[:6], True), ("Прайс", ROWS)]))])
    # Column B hidden; "Диваны" merged over A5:D5 with a stray value under it, and "Кресла"
    # merged over A8:A9, which hides the code of the armchair: the sheet shows neither.
    shaped_rows = [list(row) for row in ROWS]
    shaped_rows[4] = ["01.01 Диваны", None, "не видно"]
    shaped_rows[5] = [("mulrk", [101, 7]), None, "ДВ-01", "шт", ("rk100", 245.5), ("rk", 12)]
    shaped = x.compound_file([("Workbook", x.biff8_workbook(
        [("Прайс", shaped_rows, False, {"hidden_columns": [1], "merged": [(4, 4, 0, 3), (7, 8, 0, 0)]})]))])
    return {
        "open_xls_first_sheet_with_items": ("price.xls", three_sheets),
        "check_xls_lists_its_sheets": ("price.xls", three_sheets),
        "open_xls_sheet_by_number": ("price.xls#2", three_sheets),
        "open_xls_hidden_column_and_merged_cells": ("price.xls", shaped),
        "open_xls_excel_97": ("price.xls", sound),
        "open_xls_excel_95": ("price.xls", x.compound_file(
            [("Book", x.biff5_workbook([("Прайс", ROWS + FILLER)]))])),
        "open_xls_in_the_mini_stream": ("price.xls", x.compound_file(
            [("Workbook", x.biff8_workbook([("Прайс", ROWS)]))])),
        "open_xls_cyclic_sector_chain": ("price.xls", set_fat(sound, first + 3, first + 1)),
        "open_xls_sector_past_the_end": ("price.xls", set_fat(sound, first + 2, 0x00100000)),
        "open_xls_directory_cycle": ("price.xls", directory_cycle(text_document, "WordDocument")),
        "open_xls_truncated_stream": ("price.xls", sound[:512 + (first + 4) * 512]),
        "open_xls_encrypted": ("price.xls", x.compound_file([("Workbook", globals_with_password)])),
        "open_xls_text_document": ("price.xls", text_document),
        "open_xls_excel_4": ("price.xls", old_bof + x.record(0x000A)),
        "open_xls_excel_4_in_a_compound_file": ("price.xls", x.compound_file(
            [("Book", old_bof + x.record(0x000A) + b"\0" * 5000)])),
    }


def main(argv):
    root = pathlib.Path(argv[1])
    for case, (word, data) in cases().items():
        folder = root / case / "before"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / word.split("#")[0]).write_bytes(data)
        command = "--check" if case.startswith("check_") else "-o"
        (root / case / "args").write_bytes(f"{command}\n{word}\n".encode())


if __name__ == "__main__":
    main(sys.argv)
