// The grid's cell editor for a ledger or a voucher type: a type-ahead over the company's names.
import { useEffect, useRef } from "react";
import type { CustomCellEditorProps } from "ag-grid-react";
import { ChoiceInput } from "../widgets/ChoiceInput";

export interface ChoiceEditorParams<TData> {
  options: () => readonly string[];
  createLabel?: string;
  onCreate?: (typed: string, row: TData) => void;
  label: string;
}

export function ChoiceEditor<TData>(props: CustomCellEditorProps<TData, string> & ChoiceEditorParams<TData>) {
  const { onValueChange, stopEditing } = props;
  const done = useRef(false);
  const start = props.eventKey && props.eventKey.length === 1 ? props.eventKey : null;
  useEffect(() => () => void (done.current = true), []);
  return (
    <div className="cell-editor">
      <ChoiceInput
        label={props.label}
        options={props.options()}
        initial={props.initialValue ?? ""}
        startText={start}
        createLabel={props.createLabel}
        keepOpen
        autoFocus
        onHighlight={(name) => onValueChange(name ?? props.initialValue)}
        onChoose={(name) => {
          onValueChange(name);
          // Let the grid take the new value before it ends the edit.
          window.setTimeout(() => !done.current && stopEditing(), 0);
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
