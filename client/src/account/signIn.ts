import { isApp, isDesktop } from '../bridge';
import { devLogin } from '../buildSettings';
import { authorizationAddress, authorizationEndpoint } from './authorization';
import { codeFromRedirect } from './callback';
import { deviceLabel } from './deviceLabel';
import { fetchAppConfig, requestToken } from './exchange';
import { makeSignInSecrets } from './pkce';
import { DESKTOP_REDIRECT, PHONE_REDIRECT, desktopRedirect, phoneRedirect } from './redirects';
import { setToken } from './token';

/** The web build leaves sign-in to the notes service's own pages and its session cookie. */
function signInOnTheWeb(create: boolean): void {
  if (create) location.assign('/auth/signup');
  else location.assign('/auth/login?return=' + encodeURIComponent('/' + location.hash));
}

/**
 * Signs this device in. App builds run the authorisation-code flow with PKCE against the
 * account service and keep the notes service's token; the caller reloads the page after.
 * On the web the page navigates away. A failure's message is meant for the user.
 */
export async function startSignIn(create = false): Promise<void> {
  if (!isApp()) {
    signInOnTheWeb(create);
    return;
  }
  const config = await fetchAppConfig();
  if (devLogin && config.devLogin) {
    setToken(await requestToken({ as: 'dev', device: deviceLabel() }));
    return;
  }
  const { verifier, challenge, state } = await makeSignInSecrets();
  const desktop = isDesktop();
  const redirectUri = desktop ? DESKTOP_REDIRECT : PHONE_REDIRECT;
  const address = authorizationAddress({
    endpoint: await authorizationEndpoint(config.issuer),
    clientId: config.clientId,
    redirectUri,
    challenge,
    state,
    create,
  });
  const redirect = await (desktop ? desktopRedirect(address) : phoneRedirect(address));
  const code = codeFromRedirect(redirect, state);
  const token = await requestToken({
    code,
    verifier,
    redirect_uri: redirectUri,
    state,
    device: deviceLabel(),
  });
  // A service that signs in without a token leaves this device signed out, so the reload that
  // follows shows the sign-in screen rather than a half-signed-in client.
  setToken(token);
}
