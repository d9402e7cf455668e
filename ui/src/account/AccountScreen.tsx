// Signing in to the Ordovan service: e-mail and password, or the browser sign-in; and, once
// signed in, who is signed in and Sign out.
import { useState, type FormEvent } from "react";
import { api, ApiError } from "../api/api";
import { useBridge } from "../app/bridgeState";
import { Failure } from "../widgets/Failure";
import { userLabel } from "./account";
import { StartAtLogin } from "./StartAtLogin";

export function AccountScreen() {
  const { state, refresh } = useBridge();
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const [browserNote, setBrowserNote] = useState("");

  const signIn = async (e: FormEvent) => {
    e.preventDefault();
    setBusy(true);
    setError(null);
    const answer = await api.login(email, password);
    if (answer.kind === "ok") setPassword("");
    else setError(answer.failure);
    setBusy(false);
    await refresh();
  };

  const browserSignIn = async () => {
    setError(null);
    setBrowserNote("");
    const answer = await api.loginWithGoogle();
    if (answer.kind === "ok")
      setBrowserNote("Your browser has opened the Ordovan sign-in page. Finish signing in there; this window follows by itself.");
    else setError(answer.failure);
  };

  if (state?.loggedIn) {
    return (
      <>
        <section className="card account" aria-labelledby="account-h">
          <h2 id="account-h">Signed in</h2>
          <p>
            Signed in to Ordovan as <strong>{userLabel(state.user)}</strong>
            {typeof state.user?.email === "string" && state.user.email !== userLabel(state.user) && (
              <span className="muted"> ({state.user.email})</span>
            )}
            .
          </p>
          <SignOutButton />
        </section>
        <StartAtLogin />
      </>
    );
  }

  const unsupported = error instanceof ApiError && error.status === 501;
  return (
    <>
      <section className="card account" aria-labelledby="account-h">
        <h2 id="account-h">Sign in to Ordovan</h2>
        <p className="muted">Sign in with your Ordovan account to convert statements and see your recent conversions.</p>
        <form onSubmit={(e) => void signIn(e)} className="account-form">
          <label className="field-label" htmlFor="email">
            E-mail
          </label>
          <input id="email" type="email" autoComplete="username" required value={email} onChange={(e) => setEmail(e.target.value)} />
          <label className="field-label" htmlFor="password">
            Password
          </label>
          <input
            id="password"
            type="password"
            autoComplete="current-password"
            required
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
          <div className="row-buttons">
            <button type="submit" className="primary" disabled={busy}>
              {busy ? "Signing in…" : "Sign in"}
            </button>
            {!unsupported && (
              <button type="button" onClick={() => void browserSignIn()} disabled={busy}>
                Sign in with Google
              </button>
            )}
          </div>
        </form>
        {browserNote && (
          <p className="note" role="status">
            {browserNote}
          </p>
        )}
        <Failure error={error} />
      </section>
      <StartAtLogin />
    </>
  );
}

/** Sign out: forgets the session on this computer. */
export function SignOutButton({ className }: { className?: string }) {
  const { refresh } = useBridge();
  const [busy, setBusy] = useState(false);
  return (
    <button
      type="button"
      className={className}
      disabled={busy}
      onClick={async () => {
        setBusy(true);
        await api.logout();
        setBusy(false);
        await refresh();
      }}
    >
      Sign out
    </button>
  );
}
