#!/usr/bin/python3
"""Prints a workbook as JSON, as a reader of it sees it: for each sheet its cells (value,
type, number format, font and fill of the first rows), column widths, frozen pane,
tables and autofilters. Used by the export tests to read back what the connector wrote."""
import datetime
import json
import sys

import openpyxl


def colour(c):
    if c is None or c.type != "rgb":
        return None
    return c.rgb


def cell_json(cell):
    value = cell.value
    if isinstance(value, datetime.datetime):
        value = value.strftime("%Y-%m-%d")
    return {
        "value": value,
        "type": cell.data_type,
        "format": cell.number_format,
        "bold": bool(cell.font and cell.font.b),
        "fontColour": colour(cell.font.color) if cell.font else None,
        "fontSize": (cell.font.sz if cell.font else None),
        "fill": colour(cell.fill.fgColor) if cell.fill and cell.fill.fill_type == "solid" else None,
        "hAlign": cell.alignment.horizontal,
        "vAlign": cell.alignment.vertical,
        "wrap": bool(cell.alignment.wrap_text),
    }


def sheet_json(ws, max_rows):
    rows = []
    for r, row in enumerate(ws.iter_rows(), start=1):
        if r > max_rows:
            break
        rows.append([cell_json(c) for c in row])
    widths = {}
    for letter, dim in ws.column_dimensions.items():
        if dim.width is not None and dim.customWidth:
            widths[letter] = dim.width
    tables = []
    for table in ws.tables.values():
        info = table.tableStyleInfo
        tables.append({
            "name": table.name,
            "ref": table.ref,
            "style": info.name if info else None,
            "rowStripes": bool(info.showRowStripes) if info else None,
            "columnStripes": bool(info.showColumnStripes) if info else None,
            "columns": [c.name for c in table.tableColumns],
            "autofilter": table.autoFilter.ref if table.autoFilter is not None else None,
        })
    return {"name": ws.title, "maxRow": ws.max_row, "rows": rows, "widths": widths,
            "freeze": ws.freeze_panes, "tables": tables,
            "autofilter": ws.auto_filter.ref or None}


def main():
    path = sys.argv[1]
    max_rows = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    wb = openpyxl.load_workbook(path)
    print(json.dumps({"sheets": [sheet_json(ws, max_rows) for ws in wb.worksheets]}))


main()
