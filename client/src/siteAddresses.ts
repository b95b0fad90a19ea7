/**
 * The maker's addresses that follow from the build's settings. Settings' About links to them and
 * the build writes them into the cookie notice, so the two never name different pages. Kept free
 * of imports: the build reads it too.
 */
export interface SiteAddresses {
  /** The product's public web page. */
  product: string;
  privacy: string;
  cookies: string;
  /** The account page of the account service. */
  account: string;
  /** The hosts of the maker's websites, where the cookie notice shows by itself. */
  websites: string[];
}

export function siteAddresses(makerDomain: string, accountHost: string): SiteAddresses {
  return {
    product: `https://${makerDomain}/notes`,
    privacy: `https://${makerDomain}/privacy`,
    cookies: `https://${makerDomain}/cookies`,
    account: `https://${accountHost}/account`,
    websites: [makerDomain, `www.${makerDomain}`],
  };
}
