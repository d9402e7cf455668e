// The grid's cell editor for a ledger or a voucher type: a type-ahead over the company's names.
import { useEffect, useRef } from "react";
import { useGridCellEditor, type CustomCellEditorProps } from "ag-grid-react";
import { ChoiceInput } from "../widgets/ChoiceInput";

export interface ChoiceEditorParams<TData> {
  options: () => readonly string[];
  createLabel?: string;
  onCreate?: (typed: string, row: TData) => void;
  label: string;
}

/** Keys typed on a cell whose type-ahead is opening, for the box to take when it has the focus. */
export const typedAhead = (() => {
  let keys: string[] = [];
  return {
    /** Keeps a key the box understands (a character, Backspace, Enter); false for any other. */
    keep(e: KeyboardEvent): boolean {
      if (e.type !== "keydown" || e.ctrlKey || e.metaKey || e.altKey) return false;
      if (e.key.length !== 1 && e.key !== "Backspace" && e.key !== "Enter") return false;
      keys.push(e.key);
      e.preventDefault();
      return true;
    },
    take(): string[] {
      const taken = keys;
      keys = [];
      return taken;
    },
    clear() {
      keys = [];
    },
  };
})();

export function ChoiceEditor<TData>(props: CustomCellEditorProps<TData, string> & ChoiceEditorParams<TData>) {
  const { onValueChange, stopEditing } = props;
  const done = useRef(false);
  const start = props.eventKey && props.eventKey.length === 1 ? props.eventKey : null;
  const box = useRef<HTMLDivElement>(null);
  useEffect(
    () => () => {
      done.current = true;
      typedAhead.clear();
    },
    [],
  );
  // The grid moves focus about while it opens a popup; take it back once the popup stands.
  useGridCellEditor({ focusIn: () => box.current?.querySelector("input")?.focus() });
  return (
    <div className="cell-editor" ref={box}>
      <ChoiceInput
        label={props.label}
        options={props.options()}
        initial={props.initialValue ?? ""}
        startText={start}
        createLabel={props.createLabel}
        keepOpen
        autoFocus
        takeTyped={typedAhead.take}
        onHighlight={(name) => onValueChange(name ?? props.initialValue)}
        onChoose={(name) => {
          // The grid holds the value at once, so the edit ends in the same keystroke.
          onValueChange(name);
          if (!done.current) stopEditing();
        }}
        onCreate={
          props.onCreate
            ? (typed) => {
                onValueChange(props.initialValue);
                window.setTimeout(() => {
                  stopEditing(true);
                  props.onCreate!(typed, props.data);
                }, 0);
              }
            : undefined
        }
      />
    </div>
  );
}
