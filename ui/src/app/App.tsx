// The window's frame: the status bar, the navigation between screens and the screen shown.
import { useEffect, useState } from "react";
import { BridgeProvider } from "./bridgeState";
import { ScreenActive } from "./screenActive";
import { SCREENS, type Screen } from "./screens";
import { StatusBar } from "./StatusBar";

function screenFromHash(): Screen {
  const id = window.location.hash.replace(/^#\/?/, "");
  return SCREENS.find((s) => s.id === id) ?? SCREENS[0];
}

export function App() {
  const [screen, setScreen] = useState(screenFromHash);
  // A screen stays mounted once opened, so its work survives a look at another screen.
  const [opened, setOpened] = useState<string[]>(() => [screen.id]);
  useEffect(() => {
    const onHash = () => {
      const next = screenFromHash();
      setScreen(next);
      setOpened((ids) => (ids.includes(next.id) ? ids : [...ids, next.id]));
    };
    window.addEventListener("hashchange", onHash);
    return () => window.removeEventListener("hashchange", onHash);
  }, []);
  useEffect(() => {
    document.title = `${screen.label} — Ordovan Rovuv Ozuriveva`;
  }, [screen]);
  return (
    <BridgeProvider>
      <div className="app">
        <StatusBar />
        <div className="body">
          <nav className="nav" aria-label="Screens">
            <ul>
              {SCREENS.map((s) => (
                <li key={s.id}>
                  {/* The hash keeps ?k= in the address, so the key survives navigation. */}
                  <a href={`#/${s.id}`} aria-current={s.id === screen.id ? "page" : undefined}>
                    {s.label}
                  </a>
                </li>
              ))}
            </ul>
          </nav>
          {SCREENS.filter((s) => opened.includes(s.id)).map((s) => (
            <main key={s.id} className="screen" aria-label={s.label} hidden={s.id !== screen.id}>
              <ScreenActive.Provider value={s.id === screen.id}>
                <s.component />
              </ScreenActive.Provider>
            </main>
          ))}
        </div>
      </div>
    </BridgeProvider>
  );
}
