// The window's screens, in the order of the navigation. A screen is one folder under src/
// with a component; adding one is adding its line here (see ui/README.md).
import type { ComponentType } from "react";
import { AccountScreen } from "../account/AccountScreen";
import { ConvertScreen } from "../convert/ConvertScreen";
import { ImportScreen } from "../import/ImportScreen";
import { ReconcileScreen } from "../reconcile/ReconcileScreen";
import { SentScreen } from "../sent/SentScreen";
import { TroubleshootScreen } from "../troubleshoot/TroubleshootScreen";

export interface Screen {
  id: string; // the address: #/id
  label: string; // the navigation's text
  component: ComponentType;
}

export const SCREENS: Screen[] = [
  { id: "import", label: "Send a statement", component: ImportScreen },
  { id: "convert", label: "Convert a PDF", component: ConvertScreen },
  { id: "account", label: "Account", component: AccountScreen },
  { id: "reconcile", label: "Reconcile", component: ReconcileScreen },
  { id: "sent", label: "Sent by the connector", component: SentScreen },
  { id: "troubleshoot", label: "Fix problems", component: TroubleshootScreen },
];
